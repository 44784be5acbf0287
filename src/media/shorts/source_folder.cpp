#include "media/shorts/source_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "media/folder_message.hpp"
#include "media/shorts/clip_folder.hpp"
#include "media/shorts/shorts_source.hpp"

namespace orvel {

namespace fs = std::filesystem;

namespace {

// Opens `folder` without following a link; -1 unless it is a folder of this user's.
int open_own_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool changed_within_grace(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return true;
    return std::time(nullptr) - st.st_mtime < std::chrono::seconds(kSourceFolderGrace).count();
}

// Removes a folder of an earlier job, unless a running job holds its lock.
void sweep_folder(const fs::path& folder) {
    const int fd = open_own_folder(folder);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && !changed_within_grace(fd)) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    ::close(fd);
}

// Removes a source file of the old flat naming when it is this user's and no folder.
void sweep_flat_source(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return;
    ::unlink(file.c_str());
}

}  // namespace

SourceFolder::SourceFolder(SourceFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})), lock_fd_(std::exchange(other.lock_fd_, -1)) {}

SourceFolder& SourceFolder::operator=(SourceFolder&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::exchange(other.path_, {});
        lock_fd_ = std::exchange(other.lock_fd_, -1);
    }
    return *this;
}

SourceFolder::~SourceFolder() { release(); }

void SourceFolder::release() {
    if (!path_.empty()) {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
        path_.clear();
    }
    if (lock_fd_ >= 0) ::close(lock_fd_);
    lock_fd_ = -1;
}

Result<SourceFolder> make_source_folder(const fs::path& temp_dir) {
    // Absolute, so that no tool reads the source's path as an option.
    std::error_code ec;
    const fs::path base = fs::absolute(temp_dir, ec);
    if (ec) return err(folder_error_text(FolderRole::temp, temp_dir, ec.value()));
    std::string name = (base / (std::string(kSourceFolderPrefix) + "XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) return err(folder_error_text(FolderRole::temp, temp_dir, errno));
    const int fd = open_own_folder(name);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        const int error_number = fd < 0 ? EACCES : errno;
        if (fd >= 0) ::close(fd);
        ::rmdir(name.c_str());
        return err(folder_error_text(FolderRole::temp, temp_dir, error_number));
    }
    SourceFolder folder(fs::path(name), fd);
    if (auto writable = check_takes_new_file(folder.path(), FolderRole::temp, temp_dir); !writable) {
        return std::move(writable).take_error();
    }
    return folder;
}

void sweep_source_leftovers(const fs::path& temp_dir) {
    std::error_code ec;
    fs::directory_iterator it(temp_dir, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        const std::string name = entry.filename().native();
        if (name.starts_with(kSourceFolderPrefix)) {
            sweep_folder(entry);
        } else if (name.starts_with(kSourcePrefix)) {
            sweep_flat_source(entry);
        }
    }
}

}  // namespace orvel
