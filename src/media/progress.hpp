#pragma once
// The jobs' progress records for the page: yt-dlp's `--newline` output lines turned into
// records, and the event that carries a record to the page.

#include <optional>
#include <string_view>

#include "app/app_handle.hpp"
#include "wire/records.hpp"

namespace orvel {

// One output line (without its line ending): a download progress line or a
// post-processing step line gives a record with part counters 0; any other line nothing.
std::optional<DownloadProgress> parse_progress(std::string_view line);

// Sends `report` to the page as a "download-progress" event.
void emit_progress(const AppHandle& app, const DownloadProgress& report);

}  // namespace orvel
