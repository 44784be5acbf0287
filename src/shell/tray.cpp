#include "shell/tray.hpp"

#include "shell/xembed_tray.hpp"

#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <string>

namespace orvel::shell {
namespace {

void on_item(GtkMenuItem* item, gpointer data) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "tray-item-id"));
    handle_tray_menu(static_cast<Shell*>(data)->app, id ? id : "");
}

TrayEvent tray_event_of(const GdkEventButton* e) {
    TrayEvent t{e->type == GDK_2BUTTON_PRESS || e->type == GDK_3BUTTON_PRESS ? TrayEventKind::double_click
                                                                              : TrayEventKind::click};
    t.button = e->button == 1 ? MouseButton::left : e->button == 2 ? MouseButton::middle : MouseButton::right;
    t.state = e->type == GDK_BUTTON_RELEASE ? ButtonState::released : ButtonState::pressed;
    return t;
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

// Left-button events go to handle_tray_click (and never open the menu); the right button
// keeps the status icon's own handling, which opens the menu.
gboolean on_status_button(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    const TrayEvent t = tray_event_of(event);
    handle_tray_click(static_cast<Shell*>(data)->app, t);
    return t.button != MouseButton::right;
}

void on_status_popup(GtkStatusIcon* icon, guint button, guint time, gpointer menu) {
    gtk_menu_popup(GTK_MENU(menu), nullptr, nullptr, gtk_status_icon_position_menu, icon, button, time);
}

Status build_status_icon(Shell& shell, GtkWidget* menu) {
    GtkStatusIcon* icon = gtk_status_icon_new_from_pixbuf(shell.icon);
    if (!icon) return err("cannot create the tray icon");
    // The icon's window is shown as the icon is made. gtk_status_icon_set_name would hide, unrealize and
    // show it again, and the tray window widget then thaws the updates of its new window once for each
    // size request of the old one too (a Gdk-CRITICAL at start, whenever the tray answers in between).
    // The name is set on the window itself instead, as set_name would have made it.
    set_window_class(gtk_status_icon_get_x11_window_id(icon), std::string(kTrayId));
    gtk_status_icon_set_tooltip_text(icon, std::string(shell.context.identity->product_name).c_str());
    gtk_status_icon_set_title(icon, std::string(shell.context.identity->product_name).c_str());
    g_signal_connect(icon, "button-press-event", G_CALLBACK(on_status_button), &shell);
    g_signal_connect(icon, "button-release-event", G_CALLBACK(on_status_button), &shell);
    g_signal_connect(icon, "popup-menu", G_CALLBACK(on_status_popup), menu);
    gtk_status_icon_set_visible(icon, TRUE);
    return {};
}

G_GNUC_END_IGNORE_DEPRECATIONS

// AppIndicator takes an icon by name, so the pixels are written once as a PNG file in the
// application's runtime (or cache) folder.
Result<std::filesystem::path> write_icon_file(Shell& shell) {
    const char* runtime = g_get_user_runtime_dir();
    const auto dir = std::filesystem::path(runtime && *runtime ? runtime : g_get_user_cache_dir()) /
                     std::string(shell.context.identity->identifier);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return err("cannot create the tray icon folder " + dir.string() + ": " + ec.message());
    const auto file = dir / (std::string(kTrayId) + ".png");
    GError* error = nullptr;
    if (!gdk_pixbuf_save(shell.icon, file.c_str(), "png", &error, nullptr)) {
        std::string why = error ? error->message : "unknown error";
        g_clear_error(&error);
        return err("cannot write the tray icon: " + why);
    }
    return dir;
}

Status build_indicator(Shell& shell, GtkWidget* menu) {
    auto dir = write_icon_file(shell);
    if (!dir) return std::move(dir).take_error();
    const std::string id(kTrayId);
    // Without a tray host the library shows the icon itself, and on every icon change it
    // scans the icon theme's search path for this folder; a scan that finds nothing runs
    // past the path list's end. With the folder already on the path the scan stops there.
    gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), dir->c_str());
    AppIndicator* indicator = app_indicator_new_with_path(id.c_str(), id.c_str(),
                                                          APP_INDICATOR_CATEGORY_APPLICATION_STATUS, dir->c_str());
    if (!indicator) return err("cannot create the tray icon");
    app_indicator_set_title(indicator, std::string(shell.context.identity->product_name).c_str());
    app_indicator_set_menu(indicator, GTK_MENU(menu));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    return {};
}

}  // namespace

Result<GtkWidget*> build_tray_menu(Shell& shell) {
    GtkWidget* menu = gtk_menu_new();
    if (!menu) return err("cannot build the tray menu");
    for (const auto& item : kTrayMenu) {
        GtkWidget* w = item.id.empty() ? gtk_separator_menu_item_new()
                                       : gtk_menu_item_new_with_label(std::string(item.text).c_str());
        if (!w) return err("cannot build the tray menu item " + std::string(item.id));
        if (!item.id.empty()) {
            // The table is static, so its texts outlive the menu.
            g_object_set_data(G_OBJECT(w), "tray-item-id", const_cast<char*>(item.id.data()));
            g_signal_connect(w, "activate", G_CALLBACK(on_item), &shell);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
    }
    gtk_widget_show_all(menu);
    g_object_ref_sink(menu);  // kept until the process ends
    return menu;
}

Status build_tray_icon(Shell& shell, GtkWidget* menu) {
    return xembed_tray_present() ? build_status_icon(shell, menu) : build_indicator(shell, menu);
}

}  // namespace orvel::shell
