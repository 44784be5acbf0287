// Kept apart: Xlib's macros (Status, None, ...) clash with our own names.
#include "shell/xembed_tray.hpp"

#include <gdk/gdkx.h>

#include <string>

namespace orvel::shell {

bool xembed_tray_present() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
    return XGetSelectionOwner(x, XInternAtom(x, name.c_str(), False)) != None;
}

}  // namespace orvel::shell
