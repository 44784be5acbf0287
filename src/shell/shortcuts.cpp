#include "shell/shortcuts.hpp"

#include <string>

namespace orvel::shell {
namespace {

// A close request like the window's close button, so that the close handler decides.
void on_close_window(GSimpleAction*, GVariant*, gpointer data) {
    if (GtkWindow* window = static_cast<Shell*>(data)->window) gtk_window_close(window);
}

void on_quit(GSimpleAction*, GVariant*, gpointer data) { static_cast<Shell*>(data)->app.exit(0); }

struct Shortcut {
    const char* action;
    const char* accel;
    void (*activate)(GSimpleAction*, GVariant*, gpointer);
};

// The window's own action group: the keys act only while it has the focus, and nothing of
// them is offered to other programs over the session bus.
constexpr Shortcut kShortcuts[] = {
    {"close", "<Primary>w", on_close_window},
    {"quit", "<Primary>q", on_quit},
};

}  // namespace

void install_shortcuts(Shell& shell) {
    GSimpleActionGroup* actions = g_simple_action_group_new();
    for (const auto& shortcut : kShortcuts) {
        GSimpleAction* action = g_simple_action_new(shortcut.action, nullptr);
        g_signal_connect(action, "activate", G_CALLBACK(shortcut.activate), &shell);
        g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(action));
        g_object_unref(action);
        const std::string name = std::string("win.") + shortcut.action;
        const char* accels[] = {shortcut.accel, nullptr};
        gtk_application_set_accels_for_action(shell.application, name.c_str(), accels);
    }
    gtk_widget_insert_action_group(GTK_WIDGET(shell.window), "win", G_ACTION_GROUP(actions));
    g_object_unref(actions);
}

}  // namespace orvel::shell
