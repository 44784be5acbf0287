#pragma once
// The "download-progress" reports of the shorts job, among them those made from yt-dlp's
// output while the source downloads.

#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "base/line_reader.hpp"
#include "wire/records.hpp"

namespace orvel {

// Emits one report with both part counters 0; a failed emission is ignored.
void emit_shorts_progress(const AppHandle& app, std::string_view status, std::string message, std::string speed,
                          std::string eta, double percent, std::string total_size);

// The report for one parsed yt-dlp line: yt-dlp's 0..100 scaled into 5..50 of the job.
DownloadProgress source_progress_report(const DownloadProgress& line);

// The reader of yt-dlp's standard output: one report per progress line.
LineHandler read_source_progress(const AppHandle& app);

}  // namespace orvel
