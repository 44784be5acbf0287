#pragma once
// The window "main" from the built-in definition, with the page's web view in it.

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace orvel::shell {

// `automation` lets a WebDriver session drive the web view (test builds only).
Status create_main_window(Shell& shell, bool automation);

// The window's operations for the handlers.
WindowOps window_ops(GtkWindow* window);

}  // namespace orvel::shell
