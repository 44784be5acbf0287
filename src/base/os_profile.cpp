#include "base/os_profile.hpp"

#include <cstdlib>

namespace orvel {

namespace {
constexpr OsProfile kLinux{Os::linux, "linux", "xdg-open", false, {"linux-x86_64", "linux-universal"}, ".deb", true};
constexpr OsProfile kMacos{Os::macos, "macos", "open", true, {"macos-x86_64", "macos-universal"}, ".dmg", false};

std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}
}  // namespace

const OsProfile& os_profile(Os os) { return os == Os::macos ? kMacos : kLinux; }

const OsProfile& native_os_profile() {
#if defined(__APPLE__)
    return kMacos;
#else
    return kLinux;
#endif
}

Result<Os> parse_os(std::string_view name) {
    if (name == "linux") return Os::linux;
    if (name == "macos") return Os::macos;
    return err("unknown OS profile '" + std::string(name) + "' (expected linux or macos)");
}

Result<std::filesystem::path> local_data_dir(const OsProfile& profile, std::string_view identifier) {
    const std::string home = env_or_empty("HOME");
    std::filesystem::path base;
    if (profile.os == Os::linux) {
        // XDG: a relative value is invalid and must be ignored.
        const std::filesystem::path xdg = env_or_empty("XDG_DATA_HOME");
        if (xdg.is_absolute()) {
            base = xdg;
        } else if (!home.empty()) {
            base = std::filesystem::path(home) / ".local" / "share";
        }
    } else if (!home.empty()) {
        base = std::filesystem::path(home) / "Library" / "Application Support";
    }
    if (base.empty()) return err("the home folder is unknown (HOME is not set)");
    return base / std::string(identifier);
}

}  // namespace orvel
