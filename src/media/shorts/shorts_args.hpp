#pragma once
// The argument lists of the shorts job's tool runs: the yt-dlp source download and one
// ffmpeg encode per clip (the probe's are video_probe's).

#include <string>
#include <vector>

#include "media/shorts/peaks.hpp"

namespace orvel {

enum class ClipLayout { centre_crop, blurred_background };

// Exactly "blur" selects the blurred background; any other text the centre crop.
ClipLayout clip_layout(const std::string& crop_mode);

// `cookies_browser` is the trimmed text; empty means no cookies option.
std::vector<std::string> source_download_args(const std::string& ffmpeg_dir, const std::string& source_path,
                                              const std::string& cookies_browser, const std::string& url);
std::vector<std::string> clip_args(const ClipRange& range, const std::string& source_path, ClipLayout layout,
                                   const std::string& clip_path);

}  // namespace orvel
