#pragma once
// The one `yt-dlp -j` run that describes a video: the video information command and the
// shorts job both ask it, the shorts job under a time limit.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/subprocess.hpp"

namespace orvel {

// What a `yt-dlp -j` run may answer: one video's description is a few MiB at most, but a
// playlist's address gives one line for every item, tens of MiB for a long one.
inline constexpr OutputLimits kProbeOutputLimits{.out = std::size_t{128} << 20};

// The first line that, trimmed, is not empty and begins with "{", returned trimmed.
std::optional<std::string_view> first_json_line(std::string_view stdout_text);

// Runs `yt_dlp` with "-j" for `url`, with the browser's cookies when `cookies_browser` (the
// trimmed text) is not empty, and answers the description's JSON line. A failed run
// answers yt-dlp's trimmed standard error; one still running when `limit` passes is
// stopped.
Result<std::string> probe_video_json(const std::filesystem::path& yt_dlp, const std::string& cookies_browser,
                                     const std::string& url,
                                     std::optional<std::chrono::milliseconds> limit = std::nullopt);

}  // namespace orvel
