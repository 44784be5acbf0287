// The baseline of the shell benchmark: a bare WebKitGTK window showing the application's
// embedded page on the same scheme, at the same size, with the page probe and nothing else
// (no bridge, tray, notifications or data folders of its own). Every call the page makes is
// refused at once, as the application without its tools and network answers the start-up
// calls, so that both windows show the page in the same state (the first-run card).
//
//   orvel_bare_window            prints {"kind":"paint","t_ns":N} at the page's first paint
//   orvel_bare_window --frames   then, a second later, counts the page's frames for 2 s and
//                                prints that report
//   orvel_bare_window --frames --still   the same with the page's animations stopped

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "page_probe.hpp"
#include "shell/context.hpp"
#include "shell/scheme.hpp"

namespace {

void refuse_call(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    const auto call = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
    if (!call.is_object() || !call.contains("id") || !call["id"].is_number_unsigned()) return;
    const std::string script =
        "window.__ipc.resolve(" + std::to_string(call["id"].get<std::uint64_t>()) + ",false,\"bare window\")";
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

gboolean count_idle_frames(gpointer view) {
    orvel::bench::count_frames(WEBKIT_WEB_VIEW(view), orvel::bench::kIdleFramesMs);
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvel;
    const bool frames = argc > 1 && std::strcmp(argv[1], "--frames") == 0;
    const bool still = argc > 2 && std::strcmp(argv[2], "--still") == 0;
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 101;
    }
    auto context = shell::build_context(shell::embedded_assets());
    if (!context) {
        std::fprintf(stderr, "%s\n", context.error().c_str());
        return 1;
    }

    WebKitWebContext* web_context = webkit_web_context_new();
    shell::register_app_scheme(web_context, *context);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content, nullptr));
    g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(refuse_call), view);
    webkit_user_content_manager_register_script_message_handler(content, "ipc");
    bench::install_probe(content, [view, frames](const std::string& report) {
        if (!frames) return;
        if (bench::is_paint(report)) g_timeout_add(1000, count_idle_frames, view);
        else bench::print_line(report);
    }, still);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare");
    gtk_window_set_default_size(GTK_WINDOW(window), context->window->width, context->window->height);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(view, shell::start_url(*context).c_str());
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
