#include "shell/main_window.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/app_handle.hpp"
#include "shell/asset_table.hpp"
#include "shell/display/main_loop.hpp"
#include "shell/rendering.hpp"
#include "shell/shell.hpp"

namespace orvel::shell {
namespace {

// The main window as the application makes it, with the embedded page loading in it. The page
// gets no bridge: what it would ask the native side (the network among it) is not what these
// tests look at, and no command may outlive the test.
std::unique_ptr<Shell> real_main_window() {
    auto context = build_context(embedded_assets());
    if (!context) {
        ADD_FAILURE() << context.error();
        return nullptr;
    }
    auto shell = std::make_unique<Shell>(std::move(*context));
    shell->handle = std::make_shared<AppHandle>(make_default_handle(native_os_profile()));
    if (auto made = create_main_window(*shell, false); !made) {
        ADD_FAILURE() << made.error();
        return nullptr;
    }
    webkit_user_content_manager_unregister_script_message_handler(webkit_web_view_get_user_content_manager(shell->view),
                                                                  "ipc");
    return shell;
}

struct Evaluation {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::string script;
    std::optional<std::string> text;
};

void evaluate(WebKitWebView* view, Evaluation& e) {
    webkit_web_view_evaluate_javascript(
        view, e.script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto& done = *static_cast<Evaluation*>(data);
            if (JSCValue* value =
                    webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
                gchar* text = jsc_value_to_string(value);
                done.text = text;
                g_free(text);
                g_object_unref(value);
            }
            g_main_loop_quit(done.loop);
        },
        &e);
}

// What `script` gives as text in the view once its page has loaded, or nothing within 60 s.
std::optional<std::string> text_after_load(WebKitWebView* view, std::string script) {
    Evaluation e;
    e.script = std::move(script);
    const gulong handler =
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer data) {
                             if (event == WEBKIT_LOAD_FINISHED) evaluate(v, *static_cast<Evaluation*>(data));
                         }),
                         &e);
    if (!webkit_web_view_is_loading(view)) evaluate(view, e);
    testing::run_loop_at_most(e.loop, 60);
    g_signal_handler_disconnect(view, handler);
    g_main_loop_unref(e.loop);
    return e.text;
}

// Xvfb has no GPU (its renderer is checked beside the rendering settings): the application's own
// window, not only a view given the same settings, draws uncomposited, and its page carries the
// mark and draws its glass for it.
TEST(MainWindow, WithoutAGpuDrawsUncompositedAndThePageTakesTheMark) {
    auto shell = real_main_window();
    ASSERT_TRUE(shell);
    EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(shell->view)),
              WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    const std::string mark(kUncompositedClass);
    // The mark on the root, and the page's stylesheet drawing the glass for it.
    EXPECT_EQ(text_after_load(shell->view,
                              "(() => { const root = document.documentElement; return String([root.classList"
                              ".contains('" +
                                  mark +
                                  "'), getComputedStyle(root).getPropertyValue("
                                  "'--backdrop-copy').trim() !== '']); })()"),
              std::optional<std::string>("true,true"));
    const char* uri = webkit_web_view_get_uri(shell->view);
    EXPECT_EQ(std::string(uri ? uri : ""), start_url(shell->context));
    gtk_widget_destroy(GTK_WIDGET(shell->window));
}

}  // namespace
}  // namespace orvel::shell
