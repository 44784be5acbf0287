#pragma once
// The conversions that follow a download: ProRes 422 HQ MOV for Premiere, animated GIF.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "base/line_reader.hpp"
#include "base/result.hpp"
#include "media/download/job_folder.hpp"
#include "wire/records.hpp"

namespace orvel {

// Writes "{base}.mov.part" next to `input`, renames it to "{base}.mov" when ffmpeg
// succeeded with more than 1024 bytes, then deletes `input`. The ffmpeg run is
// registered in the current-job slot, so it can be cancelled; `cancelled`, when given,
// tells whether a cancel ended it. `folder`, when given, is the job folder that `input` is
// in, which ffmpeg holds with the job while it writes there.
Status convert_to_prores(const AppHandle& app, const std::string& input, const std::filesystem::path& ffmpeg,
                         std::uint64_t duration_seconds, bool* cancelled = nullptr, const JobFolder* folder = nullptr);

// The duration for the progress percentage: ffprobe's answer when it is a positive
// number, else `fallback_seconds`.
double prores_duration(const std::filesystem::path& ffmpeg, const std::string& input, double fallback_seconds);

// The report for one line of ffmpeg's "-progress" stream; nothing for every line other
// than a well-formed "out_time=H:M:S".
std::optional<DownloadProgress> prores_progress(std::string_view line, double duration);

// The reader of ffmpeg's progress stream: a report per out_time line.
LineHandler read_prores_progress(const AppHandle& app, double duration);

// Writes "{base}.gif" next to `input` and deletes `input` when ffmpeg succeeded.
// 0 for `fps` means 15, 0 for `width` means 480. Registered in the current-job slot like
// the ProRes run; `cancelled` and `folder` as for convert_to_prores.
Status convert_to_gif(const AppHandle& app, const std::string& input, const std::filesystem::path& ffmpeg,
                      std::uint32_t fps, std::uint32_t width, bool* cancelled = nullptr,
                      const JobFolder* folder = nullptr);

// The failure of a conversion that a cancel ended.
std::string conversion_cancelled_text(std::string_view conversion);

// A "converting" report with empty speed, eta and size.
DownloadProgress converting_report(std::string message, double percent);

}  // namespace orvel
