#pragma once
// The check_binaries_ready command.

#include "app/app_handle.hpp"
#include "base/result.hpp"

namespace orvel {

// True when yt-dlp, ffmpeg and ffprobe all have an entry in the tools folder.
Result<bool> check_binaries_ready(const AppHandle& app);

}  // namespace orvel
