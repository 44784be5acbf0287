#include "shell/rendering.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "shell/display/main_loop.hpp"
#include "support/temp_dir.hpp"

namespace orvel::shell {
namespace {

// The feature's state in `settings`, or nothing when this WebKit does not have it.
std::optional<bool> feature_state(WebKitSettings* settings, std::string_view identifier) {
    WebKitFeatureList* all = webkit_settings_get_all_features();
    std::optional<bool> state;
    for (gsize i = 0; i < webkit_feature_list_get_length(all); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(all, i);
        if (identifier == webkit_feature_get_identifier(feature))
            state = webkit_settings_get_feature_enabled(settings, feature);
    }
    webkit_feature_list_unref(all);
    return state;
}

WebKitWebView* new_view() {
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", webkit_user_content_manager_new(), nullptr));
    return WEBKIT_WEB_VIEW(g_object_ref_sink(view));
}

// The root element's classes as the page's first script sees them, before anything is painted.
std::optional<std::string> root_classes_at_first_script(WebKitWebView* view) {
    struct Wait {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        std::optional<std::string> classes;
    } wait;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    webkit_user_content_manager_register_script_message_handler(content, "seen");
    const gulong handler =
        g_signal_connect(content, "script-message-received::seen",
                         G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer data) {
                             auto& w = *static_cast<Wait*>(data);
                             gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(r));
                             w.classes = text;
                             g_free(text);
                             g_main_loop_quit(w.loop);
                         }),
                         &wait);
    webkit_web_view_load_html(
        view,
        "<html><head><script>webkit.messageHandlers.seen.postMessage(document.documentElement.className)"
        "</script></head><body></body></html>",
        "orvel://localhost/");
    testing::run_loop_at_most(wait.loop, 60);
    g_signal_handler_disconnect(content, handler);
    webkit_user_content_manager_unregister_script_message_handler(content, "seen");
    g_main_loop_unref(wait.loop);
    return wait.classes;
}

// Xvfb has no GPU: its GL is Mesa's software rasterizer, as on virtual machines and remote desktops.
TEST(Rendering, WithoutAGpuTheMainWindowDrawsUncompositedAndItsPageIsTold) {
    const auto renderer = window_gl_renderer();
    if (renderer) {
        EXPECT_TRUE(is_software_renderer(*renderer)) << *renderer;
    }
    WebKitWebView* view = new_view();
    apply_rendering_settings(view);
    EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view)),
              WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    EXPECT_EQ(root_classes_at_first_script(view), std::optional(std::string(kUncompositedClass)));
    g_object_unref(view);
}

// Composition limited to damaged regions, a feature WebKit keeps for testing, left a button
// drawn in part; the window composes whole frames, as WebKit does by default.
TEST(Rendering, TheWindowComposesWholeFrames) {
    WebKitWebView* view = new_view();
    apply_rendering_settings(view);
    const auto state = feature_state(webkit_web_view_get_settings(view), "UseDamagingInformationForCompositing");
    if (state) {
        EXPECT_FALSE(*state);
    }
    g_object_unref(view);
}

TEST(Rendering, EachDrawingReplacesTheOneBefore) {
    WebKitWebView* view = new_view();
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    set_drawing(view, Drawing::uncomposited);
    set_drawing(view, Drawing::composited);
    EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(settings), WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
    EXPECT_EQ(root_classes_at_first_script(view), std::optional(std::string()));
    set_drawing(view, Drawing::uncomposited);
    set_drawing(view, Drawing::uncomposited);
    EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(settings), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    EXPECT_EQ(root_classes_at_first_script(view), std::optional(std::string(kUncompositedClass)));
    g_object_unref(view);
}

TEST(Rendering, SetFeatureTurnsOneFeatureEitherWayAndReportsAnUnknownOne) {
    WebKitSettings* settings = webkit_settings_new();
    ASSERT_TRUE(set_feature(settings, "AcceleratedCompositing", false));
    EXPECT_EQ(feature_state(settings, "AcceleratedCompositing"), std::optional(false));
    ASSERT_TRUE(set_feature(settings, "AcceleratedCompositing", true));
    EXPECT_EQ(feature_state(settings, "AcceleratedCompositing"), std::optional(true));
    EXPECT_FALSE(set_feature(settings, "NoSuchFeature", true));
    g_object_unref(settings);
}

}  // namespace
}  // namespace orvel::shell

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The main window keeps its page's storage and caches in the user's folders: here, the test's own.
    const orvel::testing::TempDir home;
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
