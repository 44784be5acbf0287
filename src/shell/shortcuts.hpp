#pragma once
// The keys of the standard application menu: Ctrl+W (Close Window) and Ctrl+Q (Quit)
// while the main window has the focus. Every other key goes to the page.

#include "shell/shell.hpp"

namespace orvel::shell {

// Needs the main window to belong to the application.
void install_shortcuts(Shell& shell);

}  // namespace orvel::shell
