#pragma once
// Makes a downloaded tool runnable: mode 0755 everywhere; on a profile that signs tools,
// also the quarantine mark removed and an ad-hoc signature.

#include <filesystem>

#include "base/os_profile.hpp"
#include "base/result.hpp"

namespace orvel {

Status finalize_mac_binary(const OsProfile& os, const std::filesystem::path& path);

}  // namespace orvel
