#pragma once
// The check_yt_dlp_update and update_yt_dlp commands: the installed yt-dlp against the
// project's latest release, and its replacement in place.

#include <cstdint>
#include <string>

#include "app/app_handle.hpp"
#include "base/result.hpp"
#include "tools/http_client.hpp"
#include "wire/records.hpp"

namespace orvel {

// The most of yt-dlp's program the update holds in memory: its release builds are some
// 35 MiB, so this leaves room for many years of growth.
inline constexpr std::uint64_t kYtDlpProgramMaxBytes = 256 * kBytesPerMiB;

Result<UpdateStatus> check_yt_dlp_update(const AppHandle& app);
// The updated program's own version text.
Result<std::string> update_yt_dlp(const AppHandle& app);

}  // namespace orvel
