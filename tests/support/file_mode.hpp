#pragma once
// The permission bits of a file, and the umask set for one test.

#include <sys/stat.h>

#include <filesystem>

namespace orvel::testing {

// The permission bits of `p` (links followed); -1 when it cannot be asked.
inline int mode_of(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The umask for one test, put back after it.
struct Umask {
    mode_t before;
    explicit Umask(mode_t mask) : before(::umask(mask)) {}
    ~Umask() { ::umask(before); }
};

}  // namespace orvel::testing
