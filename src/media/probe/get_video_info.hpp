#pragma once
// The `get_video_info` command: one `yt-dlp -j` run (video_probe.hpp) reduced to a VideoInfo.

#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "base/result.hpp"
#include "media/video_probe.hpp"
#include "wire/records.hpp"

namespace orvel {

// The `get_video_info` command.
Result<VideoInfo> get_video_info(const AppHandle& app, const std::string& url);

// The VideoInfo of one yt-dlp video description (a JSON line), or the JSON reader's message.
Result<VideoInfo> video_info_from_json(std::string_view json_line);

}  // namespace orvel
