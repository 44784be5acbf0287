#include "shell/theme.hpp"

#include <string>

namespace orvel::shell {

void prefer_dark_theme() {
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
}

void paint_page_background(GtkWindow* window, WebKitWebView* view) {
    const std::string colour(page_background());
    GdkRGBA rgba{};
    if (gdk_rgba_parse(&rgba, colour.c_str())) webkit_web_view_set_background_color(view, &rgba);
    // Only the window itself: its dialogs keep the toolkit's dark look.
    GtkCssProvider* css = gtk_css_provider_new();
    const std::string rule = "window { background-color: " + colour + "; }";
    gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

}  // namespace orvel::shell
