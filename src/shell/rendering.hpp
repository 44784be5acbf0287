#pragma once
// How the web view draws. WebKit composites its layers with GL; where GL itself runs on the
// CPU (a software rasterizer such as llvmpipe: virtual machines, remote desktops, Xvfb), every
// composited frame, with the page's live backdrop blurs, costs a large share of a core, while
// painting the page without the compositor costs a fraction of that. There the page loses its
// backdrop filters, which WebKit draws only in composited layers, so it is told, and draws its
// glass without them.

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

namespace orvel::shell {

enum class Drawing { composited, uncomposited };

// The class the page's root element carries from document start when it is drawn uncomposited.
inline constexpr std::string_view kUncompositedClass = "no-compositing";

// Turns the web view feature `identifier` on or off; false when this WebKit has no such feature.
bool set_feature(WebKitSettings* settings, std::string_view identifier, bool enabled);

// Whether `gl_renderer` (a GL context's GL_RENDERER string) names a renderer that rasterizes on
// the CPU.
bool is_software_renderer(std::string_view gl_renderer);

// The GL_RENDERER of a context made as GTK makes one for a window on the default display;
// nothing when no GL context can be made there.
std::optional<std::string> window_gl_renderer();

// Composited on a GPU; uncomposited on a software renderer, or where no GL context can be made.
Drawing drawing_for(const std::optional<std::string>& gl_renderer);

// Draws `view` that way from now on and tells its page (kUncompositedClass on the root element,
// set before the page's first paint). A later call replaces what an earlier one set.
void set_drawing(WebKitWebView* view, Drawing drawing);

// The settings the main window draws with: the drawing that this display's GL renderer calls for,
// whole frames composed where it composites.
void apply_rendering_settings(WebKitWebView* view);

}  // namespace orvel::shell
