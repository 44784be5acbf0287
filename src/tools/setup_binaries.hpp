#pragma once
// The setup_binaries command: installs whichever of yt-dlp, ffmpeg and ffprobe is missing
// from the tools folder, each verified before it takes its name.

#include <string>

#include "app/app_handle.hpp"
#include "base/result.hpp"

namespace orvel {

// "ok", or the first failure's text.
Result<std::string> setup_binaries(const AppHandle& app);

}  // namespace orvel
