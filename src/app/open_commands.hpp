#pragma once
// Handing a web address or a folder to the system's opener.

#include <string>

#include "base/os_profile.hpp"
#include "base/result.hpp"

namespace orvel {

// Only "http://" and "https://" addresses, exact bytes.
Status open_url(const OsProfile& os, const std::string& url);
// Passes the text unchanged, except that "./" goes before one beginning with "-" so the
// opener cannot take it for an option; only the opener itself reports a bad path.
Status open_folder(const OsProfile& os, const std::string& path);

}  // namespace orvel
