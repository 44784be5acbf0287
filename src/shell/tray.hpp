#pragma once
// The tray icon "main-tray" with its menu.

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace orvel::shell {

struct TrayItem {
    std::string_view id;  // empty for a separator
    std::string_view text;
};

// The tray menu, in order.
inline constexpr TrayItem kTrayMenu[] = {
    {"show", "창 보이기"},
    {"hide", "창 숨기기"},
    {"", ""},
    {"quit", "종료"},
};

inline constexpr std::string_view kTrayId = "main-tray";

Result<GtkWidget*> build_tray_menu(Shell& shell);

// Where an XEmbed system tray runs, a status icon (which reports the left click);
// otherwise an AppIndicator, whose menu is its only way in.
Status build_tray_icon(Shell& shell, GtkWidget* menu);

}  // namespace orvel::shell
