#pragma once
// The user's folders as the desktop names them.

#include <filesystem>

#include "base/result.hpp"

namespace orvel::shell {

// The Downloads folder of the XDG user folders, or HOME/Downloads when none is named.
Result<std::filesystem::path> downloads_dir();

}  // namespace orvel::shell
