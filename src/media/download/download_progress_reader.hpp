#pragma once
// The download job's reader of yt-dlp's standard output.

#include "app/app_handle.hpp"
#include "base/line_reader.hpp"

namespace orvel {

// Keeps the item counters of a multi-item download and emits "download-progress" for
// every line of interest.
LineHandler read_download_progress(const AppHandle& app);

}  // namespace orvel
