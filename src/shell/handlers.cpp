#include "shell/handlers.hpp"

namespace orvel::shell {

namespace {

void bring_back(const WindowOps& window) {
    // Each step runs even when the one before it failed.
    (void)window.show();
    (void)window.unminimize();
    (void)window.set_focus();
}

}  // namespace

void show_main_window(const ShellApp& app) {
    if (auto window = app.find_window(kMainWindow)) bring_back(*window);
}

void handle_relaunch(const ShellApp& app, const OsProfile& profile) {
    auto window = app.find_window(kMainWindow);
    if (!window) return;
    if (profile.relaunch_shows_hidden) {
        bring_back(*window);
    } else if (window->visible()) {
        (void)window->set_focus();
    }
}

void handle_tray_menu(const ShellApp& app, std::string_view item_id) {
    if (item_id == "show") {
        show_main_window(app);
    } else if (item_id == "hide") {
        if (auto window = app.find_window(kMainWindow)) (void)window->hide();
    } else if (item_id == "quit") {
        app.exit(0);
    }
}

void handle_tray_click(const ShellApp& app, const TrayEvent& event) {
    if (event.kind == TrayEventKind::click && event.button == MouseButton::left &&
        event.state == ButtonState::released)
        show_main_window(app);
}

void hide_on_close(const WindowOps& window, WindowEvent& event) {
    if (event.kind != WindowEventKind::close_requested) return;
    event.close_prevented = true;
    (void)window.hide();
}

}  // namespace orvel::shell
