#pragma once
// The start-up hook: once the main window exists, the tray and the close-to-hide rule.

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace orvel::shell {

Status setup_app(Shell& shell);

}  // namespace orvel::shell
