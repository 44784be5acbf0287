#pragma once
// The application context: everything built in, assembled once on the context thread and
// read-only afterwards.

#include <span>

#include "app/config.hpp"
#include "base/result.hpp"
#include "base/semver.hpp"
#include "shell/asset_table.hpp"
#include "shell/icon.hpp"
#include "shell/permissions.hpp"

namespace orvel::shell {

// The page's own scheme; nothing else may reach native code.
inline constexpr std::string_view kAppScheme = "orvel";
inline constexpr std::string_view kAppOrigin = "orvel://localhost";

struct AppContext {
    const config::Identity* identity;
    const config::WindowConfig* window;
    SemVer package_version;
    std::span<const EmbeddedAsset> assets;
    std::span<const unsigned char, kIconBytes> icon;
    PermissionSet permissions;
};

Result<AppContext> build_context(std::span<const EmbeddedAsset> assets);

// The address of the window's start page on the app scheme.
std::string start_url(const AppContext& context);

}  // namespace orvel::shell
