#pragma once

#include <string>

namespace orvel::shell {

// True when an XEmbed system tray owns the tray selection of the default X11 screen.
bool xembed_tray_present();

// Sets the WM_CLASS of the X11 window `xid` of the default display, instance and class both `name`.
void set_window_class(unsigned long xid, const std::string& name);

}  // namespace orvel::shell
