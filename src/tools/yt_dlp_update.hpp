#pragma once
// The check_yt_dlp_update and update_yt_dlp commands: the installed yt-dlp against the
// project's latest release, and its replacement in place.

#include <chrono>
#include <cstdint>
#include <string>

#include "app/app_handle.hpp"
#include "base/result.hpp"
#include "net/http_client.hpp"
#include "wire/records.hpp"

namespace orvel {

// The most of yt-dlp's program the update holds in memory: its release builds are some
// 35 MiB, so this leaves room for many years of growth.
inline constexpr std::uint64_t kYtDlpProgramMaxBytes = 256 * kBytesPerMiB;

// How long yt-dlp may take to tell its version. A program that does not answer would
// otherwise hold the check, and the update's hold of the tools folder, for ever; past it
// the program's process group is stopped and the command fails.
inline constexpr std::chrono::milliseconds kVersionQueryLimit = std::chrono::seconds(30);

Result<UpdateStatus> check_yt_dlp_update(const AppHandle& app,
                                         std::chrono::milliseconds version_limit = kVersionQueryLimit);
// The updated program's own version text.
Result<std::string> update_yt_dlp(const AppHandle& app, std::chrono::milliseconds version_limit = kVersionQueryLimit);

}  // namespace orvel
