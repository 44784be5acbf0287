#include "shell/user_dirs.hpp"

#include <glib.h>

#include <cstdlib>

namespace orvel::shell {

Result<std::filesystem::path> downloads_dir() {
    // GLib caches the user folders; the desktop may have renamed one since.
    g_reload_user_special_dirs_cache();
    if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir) return std::filesystem::path(dir);
    const char* home = std::getenv("HOME");
    if (!home || !*home) return err("the home folder is unknown (HOME is not set)");
    return std::filesystem::path(home) / "Downloads";
}

}  // namespace orvel::shell
