// Kept apart: Xlib's macros (Status, None, ...) clash with our own names.
#include "shell/xembed_tray.hpp"

#include <gdk/gdkx.h>

namespace orvel::shell {

bool xembed_tray_present() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
    return XGetSelectionOwner(x, XInternAtom(x, name.c_str(), False)) != None;
}

void set_window_class(unsigned long xid, const std::string& name) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display) || xid == 0) return;
    // XSetClassHint takes writable strings but only reads them.
    XClassHint hint{const_cast<char*>(name.c_str()), const_cast<char*>(name.c_str())};
    XSetClassHint(GDK_DISPLAY_XDISPLAY(display), xid, &hint);
}

}  // namespace orvel::shell
