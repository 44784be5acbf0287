#pragma once
// The setup_binaries command: installs whichever of yt-dlp, ffmpeg and ffprobe is missing
// from the tools folder, each verified before it takes its name.

#include <cstdint>
#include <string>

#include "app/app_handle.hpp"
#include "base/result.hpp"
#include "net/http_client.hpp"

namespace orvel {

// The most of a tool archive the installation takes, as it reads the archive back whole to
// verify and unpack it: static ffmpeg builds come zipped at well under 100 MiB.
inline constexpr std::uint64_t kToolArchiveMaxBytes = 512 * kBytesPerMiB;

// "ok", or the first failure's text.
Result<std::string> setup_binaries(const AppHandle& app);

}  // namespace orvel
