#pragma once
// The open_folder command: a path handed to the system's opener.

#include <string>

#include "base/os_profile.hpp"
#include "base/result.hpp"

namespace orvel {

// The path is not checked: an empty text, a missing folder or a file goes to the opener as
// it is (with "./" before one beginning with "-", as open_with_system gives it); only the
// opener itself reports a bad path.
Status open_folder(const OsProfile& os, const std::string& path);

}  // namespace orvel
