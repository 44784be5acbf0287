#pragma once
// The `get_video_info` command: one `yt-dlp -j` run reduced to a VideoInfo.

#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "base/result.hpp"
#include "base/subprocess.hpp"
#include "wire/records.hpp"

namespace orvel {

// What a `yt-dlp -j` run may answer: one video's description is a few MiB at most, but a
// playlist's address gives one line for every item, tens of MiB for a long one.
inline constexpr OutputLimits kProbeOutputLimits{.out = std::size_t{128} << 20};

// The first line that, trimmed, is not empty and begins with "{", returned trimmed.
std::optional<std::string_view> first_json_line(std::string_view stdout_text);

// The `get_video_info` command.
Result<VideoInfo> get_video_info(const AppHandle& app, const std::string& url);

// The VideoInfo of one yt-dlp video description (a JSON line), or the JSON reader's message.
Result<VideoInfo> video_info_from_json(std::string_view json_line);

}  // namespace orvel
