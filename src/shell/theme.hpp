#pragma once
// The page's look as far as the native side must know it: the page is dark only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

namespace orvel::shell {

// The page's background colour as "#rrggbb", taken from its stylesheet at build time.
std::string_view page_background();

// Asks the toolkit for its dark variant, so that its own pop-ups (a select's list, the
// dialogs) match the page. Call once after the toolkit is initialised.
void prefer_dark_theme();

// Gives the window and the web view the page's background, which they show until the
// page has painted its first frame.
void paint_page_background(GtkWindow* window, WebKitWebView* view);

}  // namespace orvel::shell
