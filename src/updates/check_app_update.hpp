#pragma once
// The check_app_update command: the maker's version document against this build's version.

#include <nlohmann/json_fwd.hpp>

#include "app/app_handle.hpp"
#include "base/os_profile.hpp"
#include "base/result.hpp"
#include "base/semver.hpp"
#include "wire/records.hpp"

namespace orvel {

// Whether the maker's version document offers a newer version for this platform. A
// document without an entry for it is no update, not an error.
Result<AppUpdateStatus> check_app_update(const AppHandle& app);

// The same judgement on a document already fetched and parsed.
Result<AppUpdateStatus> app_update_status(const nlohmann::json& document, const OsProfile& os,
                                          const SemVer& current_version);

}  // namespace orvel
