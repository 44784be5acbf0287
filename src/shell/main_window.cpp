#include "shell/main_window.hpp"

#include <filesystem>

#include "app/system_opener.hpp"
#include "shell/bridge.hpp"
#include "shell/navigation.hpp"
#include "shell/rendering.hpp"
#include "shell/scheme.hpp"
#include "shell/script_dialog.hpp"
#include "shell/theme.hpp"

namespace orvel::shell {
namespace {

// The page's local storage and caches live under the application's own XDG folders.
WebKitWebsiteDataManager* data_manager(const AppContext& context) {
    const std::string id(context.identity->identifier);
    const auto data = std::filesystem::path(g_get_user_data_dir()) / id;
    const auto cache = std::filesystem::path(g_get_user_cache_dir()) / id;
    return WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                    data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    switch (decide_navigation(shell.context.permissions, uri ? uri : "", new_window)) {
        case NavigationVerdict::allow:
            webkit_policy_decision_use(decision);
            break;
        case NavigationVerdict::open_externally:
            // The opener's failure has no one to report to.
            (void)open_with_system(*shell.handle->os, uri);
            webkit_policy_decision_ignore(decision);
            break;
        case NavigationVerdict::refuse:
            webkit_policy_decision_ignore(decision);
            break;
    }
    return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED) ++static_cast<Shell*>(data)->page_load;
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    receive_message(*static_cast<Shell*>(data), text);
    g_free(text);
}

// A WebDriver session drives the one main web view instead of opening a browser window.
WebKitWebView* on_automation_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<Shell*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), data);
}

}  // namespace

WindowOps window_ops(GtkWindow* window) {
    return {
        .show = [window] { gtk_widget_show(GTK_WIDGET(window)); return true; },
        .hide = [window] { gtk_widget_hide(GTK_WIDGET(window)); return true; },
        .unminimize = [window] { gtk_window_deiconify(window); return true; },
        .set_focus = [window] { gtk_window_present(window); return true; },
        .visible = [window] { return gtk_widget_get_visible(GTK_WIDGET(window)) != FALSE; },
    };
}

Status create_main_window(Shell& shell, bool automation) {
    const auto& def = *shell.context.window;
    WebKitWebsiteDataManager* manager = data_manager(shell.context);
    WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    register_app_scheme(web_context, shell.context);
    if (automation) {
        webkit_web_context_set_automation_allowed(web_context, TRUE);
        g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), &shell);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(on_message), &shell);
    if (!webkit_user_content_manager_register_script_message_handler(content, "ipc"))
        return err("cannot register the page's message handler");

    shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                              "user-content-manager", content,
                                              "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    g_object_unref(web_context);
    WebKitSettings* settings = webkit_web_view_get_settings(shell.view);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    apply_rendering_settings(shell.view);
    g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
    g_signal_connect(shell.view, "create", G_CALLBACK(on_create), &shell);
    g_signal_connect(shell.view, "load-changed", G_CALLBACK(on_load_changed), &shell);
    install_script_dialogs(shell);

    shell.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(shell.window, std::string(def.title).c_str());
    gtk_window_set_default_size(shell.window, def.width, def.height);
    GdkGeometry hints{};
    hints.min_width = def.min_width;
    hints.min_height = def.min_height;
    gtk_window_set_geometry_hints(shell.window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(shell.window, def.resizable);
    gtk_window_set_decorated(shell.window, def.decorations);
    gtk_window_set_deletable(shell.window, def.closable);
    gtk_window_set_icon(shell.window, shell.icon);
    paint_page_background(shell.window, shell.view);
    gtk_container_add(GTK_CONTAINER(shell.window), GTK_WIDGET(shell.view));

    if (shell.before_load) shell.before_load(shell);
    webkit_web_view_load_uri(shell.view, start_url(shell.context).c_str());
    gtk_widget_show_all(GTK_WIDGET(shell.view));
    if (def.visible) gtk_window_present(shell.window);
    return {};
}

}  // namespace orvel::shell
