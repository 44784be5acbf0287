#pragma once

namespace orvel::shell {

// True when an XEmbed system tray owns the tray selection of the default X11 screen.
bool xembed_tray_present();

}  // namespace orvel::shell
