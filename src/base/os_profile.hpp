#pragma once
// Everything that differs between the macOS product and the Linux build lives here, as data.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvel {

enum class Os { linux, macos };

struct OsProfile {
    Os os;
    std::string_view name;              // "linux" or "macos"
    std::string_view opener;            // system tool that opens an address or a folder
    bool signs_tools;                   // finalising a tool runs xattr and codesign
    std::array<std::string_view, 2> version_entry_keys;  // tried in this order
    std::string_view installer_suffix;  // compared case-insensitively
    // Whether launching the running application again shows its hidden window. Many Linux
    // desktops have no tray, so a relaunch is the one way back there; every Mac has the
    // menu-bar icon, and an activation there leaves a hidden window hidden.
    bool relaunch_shows_hidden;
};

const OsProfile& os_profile(Os os);
// The profile of the system this binary was built for.
const OsProfile& native_os_profile();
Result<Os> parse_os(std::string_view name);

// The per-user application local-data folder for `identifier`, from the environment
// (HOME, and XDG_DATA_HOME on Linux).
Result<std::filesystem::path> local_data_dir(const OsProfile& profile, std::string_view identifier);

}  // namespace orvel
