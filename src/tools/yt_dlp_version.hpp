#pragma once
// The installed yt-dlp's own version text, as the version check and the update ask for it.

#include <chrono>
#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace orvel {

// How long yt-dlp may take to tell its version. A program that does not answer would
// otherwise hold the check, and the update's hold of the tools folder, for ever; past it
// the program's process group is stopped and the command fails.
inline constexpr std::chrono::milliseconds kVersionQueryLimit = std::chrono::seconds(30);

// `--version`'s standard output, trimmed; exit status and standard error are not judged,
// so a yt-dlp that fails but prints its version still gives it.
Result<std::string> yt_dlp_version(const std::filesystem::path& program, std::chrono::milliseconds limit);

}  // namespace orvel
