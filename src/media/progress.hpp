#pragma once
// yt-dlp's `--newline` output lines turned into progress records for the page.

#include <optional>
#include <string_view>

#include "app/app_handle.hpp"
#include "base/line_reader.hpp"
#include "wire/records.hpp"

namespace orvel {

// One output line (without its line ending): a download progress line or a
// post-processing step line gives a record with part counters 0; any other line nothing.
std::optional<DownloadProgress> parse_progress(std::string_view line);

// The download job's reader of yt-dlp's standard output: keeps the item counters of a
// multi-item download and emits "download-progress" for every line of interest.
LineHandler read_download_progress(const AppHandle& app);

}  // namespace orvel
