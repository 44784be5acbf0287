#pragma once
// The page's confirmation questions (`confirm`) as the application's own dialogs.

#include "shell/shell.hpp"

namespace orvel::shell {

// From here on each `confirm` of the page asks in a dialog modal to the main window, titled
// with the window's title, with the page's text and the buttons "취소" and "확인"; Escape
// or closing the dialog answers no. Other kinds of script dialog keep the web view's own.
void install_script_dialogs(Shell& shell);

}  // namespace orvel::shell
