#pragma once
// Makes a downloaded tool runnable: mode 0755 everywhere; on a profile that signs tools,
// also the quarantine mark removed and an ad-hoc signature.

#include <chrono>
#include <filesystem>

#include "base/os_profile.hpp"
#include "base/result.hpp"

namespace orvel {

// How long `xattr` and `codesign` may each take. They run while the tools folder is
// locked, so one that hangs must not keep every later installation and update waiting.
inline constexpr std::chrono::milliseconds kSystemToolLimit = std::chrono::seconds(60);

Status finalize_mac_binary(const OsProfile& os, const std::filesystem::path& path,
                           std::chrono::milliseconds tool_limit = kSystemToolLimit);

}  // namespace orvel
