#pragma once
// What a command needs from the platform. The shell builds one for the window; the
// headless runner and the tests build their own.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/settings.hpp"
#include "base/os_profile.hpp"
#include "base/result.hpp"
#include "base/semver.hpp"

namespace orvel {

struct AppHandle {
    const OsProfile* os = &native_os_profile();
    Settings settings;
    SemVer package_version;
    // The application local-data folder, or why it cannot be had.
    Result<std::filesystem::path> data_dir = err("unset");
    std::filesystem::path temp_dir;
    // Receives each event with its payload as compact JSON text; may be called from any
    // thread. A failed emission is the sender's to ignore, so this returns nothing.
    std::function<void(std::string_view event, const std::string& payload_json)> on_emit;

    void emit(std::string_view event, const std::string& payload_json) const {
        if (on_emit) on_emit(event, payload_json);
    }
};

// A handle with the built-in configuration for `os`: package version, settings, the
// profile's local-data folder and the process's temporary folder (TMPDIR).
AppHandle make_default_handle(const OsProfile& os);

}  // namespace orvel
