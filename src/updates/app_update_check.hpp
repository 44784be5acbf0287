#pragma once

#include "app/app_handle.hpp"
#include "base/result.hpp"
#include "wire/records.hpp"

namespace orvel {

// Whether the maker's version document offers a newer version for this platform. A
// document without an entry for it is no update, not an error.
Result<AppUpdateStatus> check_app_update(const AppHandle& app);

}  // namespace orvel
