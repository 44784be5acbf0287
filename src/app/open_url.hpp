#pragma once
// The open_url command: a web address handed to the system's opener.

#include <string>

#include "base/os_profile.hpp"
#include "base/result.hpp"

namespace orvel {

// Only "http://" and "https://" addresses, exact bytes.
Status open_url(const OsProfile& os, const std::string& url);

}  // namespace orvel
