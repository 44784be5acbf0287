#pragma once
// The update_yt_dlp command: the installed yt-dlp replaced in place by the project's latest
// release, once verified against the release's checksum list.

#include <chrono>
#include <cstdint>
#include <string>

#include "app/app_handle.hpp"
#include "base/result.hpp"
#include "net/http_client.hpp"
#include "tools/yt_dlp_version.hpp"

namespace orvel {

// The most of yt-dlp's program the update holds in memory: its release builds are some
// 35 MiB, so this leaves room for many years of growth.
inline constexpr std::uint64_t kYtDlpProgramMaxBytes = 256 * kBytesPerMiB;

// The updated program's own version text.
Result<std::string> update_yt_dlp(const AppHandle& app, std::chrono::milliseconds version_limit = kVersionQueryLimit);

}  // namespace orvel
