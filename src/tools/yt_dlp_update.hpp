#pragma once
// The check_yt_dlp_update and update_yt_dlp commands: the installed yt-dlp against the
// project's latest release, and its replacement in place.

#include <string>

#include "app/app_handle.hpp"
#include "base/result.hpp"
#include "wire/records.hpp"

namespace orvel {

Result<UpdateStatus> check_yt_dlp_update(const AppHandle& app);
// The updated program's own version text.
Result<std::string> update_yt_dlp(const AppHandle& app);

}  // namespace orvel
