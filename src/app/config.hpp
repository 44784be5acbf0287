#pragma once
// The built-in configuration, generated at build time from config/*.json.

#include <span>
#include <string_view>

#include "app/settings.hpp"
#include "base/result.hpp"
#include "base/semver.hpp"

namespace orvel::config {

struct Identity {
    std::string_view product_name;
    std::string_view executable;
    std::string_view version;
    std::string_view identifier;
    std::string_view package_name;
};

struct WindowConfig {
    std::string_view label;
    std::string_view title;
    std::string_view url;
    int width, height, min_width, min_height;
    bool resizable, maximizable, minimizable, closable, decorations, visible, focus;
    bool fullscreen, maximized, transparent, always_on_top, drag_drop;
};

const Identity& identity();
const WindowConfig& main_window();
std::span<const std::string_view> icon_files();
std::string_view dev_url();

// The version text parsed; the build already refused a value that does not parse, and a
// failure here stops the start.
Result<SemVer> app_version();

}  // namespace orvel::config
