#pragma once
// Handing a web address or a path to the system's opener (`open`, `xdg-open`): for the
// open_url and open_folder commands, the installer image and the links the window sends
// out of the page.

#include <string>

#include "base/os_profile.hpp"
#include "base/result.hpp"

namespace orvel {

// Starts the opener on `target` in our own group, environment and streams, and does not
// wait for it: only a failure to start it is reported. A target beginning with "-" is given
// "./" before it, so that the opener cannot take it for an option.
Status open_with_system(const OsProfile& os, const std::string& target);

}  // namespace orvel
