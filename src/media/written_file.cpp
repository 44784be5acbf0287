#include "media/written_file.hpp"

#include <unistd.h>

namespace orvel {

FileBefore file_before(const std::filesystem::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return std::nullopt;
    return st;
}

void remove_if_written(const std::filesystem::path& file, const FileBefore& before) {
    const FileBefore now = file_before(file);
    if (!now) return;
    if (before && before->st_dev == now->st_dev && before->st_ino == now->st_ino && before->st_size == now->st_size &&
        before->st_mtime == now->st_mtime) {
        return;
    }
    ::unlink(file.c_str());
}

}  // namespace orvel
