#include "shell/rendering.hpp"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>

namespace orvel::shell {
namespace {

// Names in GL_RENDERER strings of renderers that rasterize on the CPU, matched without regard
// to case: Mesa's llvmpipe and softpipe (also beneath zink or virtio layers, which name them),
// Mesa's classic swrast ("Software Rasterizer"), SwiftShader, and the software renderers of
// macOS and of Windows (WSL's Direct3D 12 layer over WARP).
constexpr std::string_view kSoftwareRenderers[] = {
    "llvmpipe",
    "softpipe",
    "software rasterizer",
    "swrast",
    "swiftshader",
    "apple software renderer",
    "basic render driver",
};

bool contains_ignoring_case(std::string_view text, std::string_view word) {
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return std::search(text.begin(), text.end(), word.begin(), word.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

constexpr const char* kDrawingScriptKey = "orvel-drawing-script";

std::string root_class_script() {
    return "document.documentElement.classList.add('" + std::string(kUncompositedClass) + "');";
}

}  // namespace

bool set_feature(WebKitSettings* settings, std::string_view identifier, bool enabled) {
    WebKitFeatureList* all = webkit_settings_get_all_features();
    bool found = false;
    for (gsize i = 0; i < webkit_feature_list_get_length(all) && !found; ++i) {
        WebKitFeature* feature = webkit_feature_list_get(all, i);
        if (identifier != webkit_feature_get_identifier(feature)) continue;
        webkit_settings_set_feature_enabled(settings, feature, enabled);
        found = true;
    }
    webkit_feature_list_unref(all);
    return found;
}

bool is_software_renderer(std::string_view gl_renderer) {
    return std::any_of(std::begin(kSoftwareRenderers), std::end(kSoftwareRenderers),
                       [gl_renderer](std::string_view name) { return contains_ignoring_case(gl_renderer, name); });
}

std::optional<std::string> window_gl_renderer() {
    GdkWindowAttr attributes{};
    attributes.width = 1;
    attributes.height = 1;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.window_type = GDK_WINDOW_TOPLEVEL;
    // Never shown: the context only needs a window of this display to be made for.
    GdkWindow* window = gdk_window_new(nullptr, &attributes, 0);
    if (!window) return std::nullopt;
    std::optional<std::string> renderer;
    GError* error = nullptr;
    GdkGLContext* context = gdk_window_create_gl_context(window, &error);
    if (context && gdk_gl_context_realize(context, &error)) {
        gdk_gl_context_make_current(context);
        if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = name;
        gdk_gl_context_clear_current();
    }
    g_clear_error(&error);
    g_clear_object(&context);
    gdk_window_destroy(window);
    return renderer;
}

Drawing drawing_for(const std::optional<std::string>& gl_renderer) {
    return gl_renderer && !is_software_renderer(*gl_renderer) ? Drawing::composited : Drawing::uncomposited;
}

void set_drawing(WebKitWebView* view, Drawing drawing) {
    const bool composited = drawing == Drawing::composited;
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(view),
        composited ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    if (auto* earlier = static_cast<WebKitUserScript*>(g_object_get_data(G_OBJECT(view), kDrawingScriptKey)))
        webkit_user_content_manager_remove_script(content, earlier);
    g_object_set_data(G_OBJECT(view), kDrawingScriptKey, nullptr);
    if (composited) return;
    // At document start the root element exists and nothing has been laid out or painted yet.
    WebKitUserScript* script = webkit_user_script_new(root_class_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    g_object_set_data_full(G_OBJECT(view), kDrawingScriptKey, script,
                           reinterpret_cast<GDestroyNotify>(webkit_user_script_unref));
}

void apply_rendering_settings(WebKitWebView* view) {
    // WebKit's composition of only the damaged regions (UseDamagingInformationForCompositing) is
    // a feature it marks for testing and leaves off: it saved CPU only where the compositor ran
    // in software, which the view no longer does, and on a GPU whole frames are cheap.
    set_drawing(view, drawing_for(window_gl_renderer()));
}

}  // namespace orvel::shell
