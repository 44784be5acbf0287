#pragma once
// The tray and window handlers, over a small view of the application so that they run
// without a display. The GTK layer fills these in for the real window.

#include <functional>
#include <optional>
#include <string_view>

#include "base/os_profile.hpp"

namespace orvel::shell {

// One window's operations; each reports whether it worked, and `visible` whether the
// window is shown (not hidden; a minimized window counts as shown).
struct WindowOps {
    std::function<bool()> show, hide, unminimize, set_focus, visible;
};

struct ShellApp {
    std::function<std::optional<WindowOps>(std::string_view label)> find_window;
    std::function<void(int code)> exit;
};

enum class TrayEventKind { click, double_click, enter, move, leave };
enum class MouseButton { left, right, middle };
enum class ButtonState { released, pressed };

struct TrayEvent {
    TrayEventKind kind;
    MouseButton button = MouseButton::left;
    ButtonState state = ButtonState::released;
};

enum class WindowEventKind { close_requested, other };

struct WindowEvent {
    WindowEventKind kind;
    bool close_prevented = false;  // set by the handler
};

inline constexpr std::string_view kMainWindow = "main";

void show_main_window(const ShellApp& app);
void handle_tray_menu(const ShellApp& app, std::string_view item_id);
void handle_tray_click(const ShellApp& app, const TrayEvent& event);
// A later launch of the program asks the running copy to activate: the profile decides
// whether a hidden window comes back; a shown one always comes forward with the focus.
void handle_relaunch(const ShellApp& app, const OsProfile& profile);
// Installed on the main window with its own copy of the window's operations.
void hide_on_close(const WindowOps& window, WindowEvent& event);

}  // namespace orvel::shell
