#pragma once
// The check_yt_dlp_update command: the installed yt-dlp's version against the tag of the
// project's latest release.

#include <chrono>

#include "app/app_handle.hpp"
#include "base/result.hpp"
#include "tools/yt_dlp_version.hpp"
#include "wire/records.hpp"

namespace orvel {

Result<UpdateStatus> check_yt_dlp_update(const AppHandle& app,
                                         std::chrono::milliseconds version_limit = kVersionQueryLimit);

}  // namespace orvel
