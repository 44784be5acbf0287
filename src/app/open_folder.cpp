#include "app/open_folder.hpp"

#include "app/system_opener.hpp"

namespace orvel {

Status open_folder(const OsProfile& os, const std::string& path) { return open_with_system(os, path); }

}  // namespace orvel
