#pragma once
// A cut that cannot give a video: one that ends before it starts, or starts where the
// video has already ended. yt-dlp takes both and writes a file without picture or sound.

#include "base/result.hpp"
#include "wire/records.hpp"

namespace orvel {

// Nothing when `download_section` is empty, is a cut that yields something, or is of a
// form other than one "start-end" range of clock times (yt-dlp judges those itself); else
// the refusal. The length is `duration_seconds`, unknown when 0.
Status check_download_section(const DownloadOptions& opts);

}  // namespace orvel
