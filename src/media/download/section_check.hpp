#pragma once
// A cut that cannot give a video: one that ends before it starts, or starts where the
// video has already ended (yt-dlp takes both and writes a file without picture or sound),
// or one yt-dlp cannot read, which it answers with its usage text in English.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "wire/records.hpp"

namespace orvel {

// Nothing when `download_section` is empty or one "start-end" range that yields something,
// each end a clock time ("1:02:03.5") or yt-dlp's unit form ("1h2m3s"), the end possibly
// "inf"; else the refusal. The length is `duration_seconds`, unknown when 0.
Status check_download_section(const DownloadOptions& opts);

// `--download-sections`' value: "*" and the trimmed range, an open end ("inf") written as
// a far time. yt-dlp ends an open range at the video's length, and with no length known
// hands ffmpeg "-t inf", which ffmpeg refuses; a far end reads to the end either way.
std::string section_arg(std::string_view download_section);

// The seconds a cut that passed the check should last: its end (the length when that is
// known and nearer) less its start. Nothing when there is no cut, or when it runs to an
// end that is not known.
std::optional<double> section_length(const DownloadOptions& opts);

}  // namespace orvel
