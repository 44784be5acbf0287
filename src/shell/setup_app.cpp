#include "shell/setup_app.hpp"

#include "shell/main_window.hpp"
#include "shell/tray.hpp"

namespace orvel::shell {
namespace {

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    WindowEvent event{WindowEventKind::close_requested};
    hide_on_close(*static_cast<const WindowOps*>(data), event);
    return event.close_prevented;
}

}  // namespace

Status setup_app(Shell& shell) {
    auto menu = build_tray_menu(shell);
    if (!menu) return std::move(menu).take_error();
    if (auto tray = build_tray_icon(shell, *menu); !tray) return tray;
    if (auto window = shell.app.find_window(kMainWindow)) {
        // The handler keeps its own copy of the window's operations for the process's life.
        g_signal_connect(shell.window, "delete-event", G_CALLBACK(on_delete), new WindowOps(*window));
    }
    return {};
}

}  // namespace orvel::shell
