#include "media/work_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "base/file_io.hpp"
#include "media/folder_message.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;

// The newest write time of the folder and everything in it: a tool under way writes to
// its partial file, which changes the file and not the folders above it.
fs::file_time_type last_write(const fs::path& folder) {
    std::error_code ec;
    auto newest = fs::last_write_time(folder, ec);
    if (ec) return fs::file_time_type::max();  // unknown: keep it
    fs::recursive_directory_iterator it(folder, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code entry_ec;
        const auto written = fs::last_write_time(it->path(), entry_ec);
        if (!entry_ec && written > newest) newest = written;
    }
    return newest;
}

// Opens `folder` without following a link; -1 with errno set unless it is a folder of
// this user's and, when `closed`, one that no other user may enter. The checks are made
// on what was opened, so nothing can be put in its place between a look and the open.
int open_own(const fs::path& folder, bool closed) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (closed && (st.st_mode & 077))) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

// Locks the opened folder for this run alone, waiting for a sweep that looks at it only
// when `wait`; false with errno set when another run holds it or it was removed meanwhile.
// The descriptor stays open either way.
bool lock(int fd, bool wait) {
    if (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) return false;
    // A sweep may have removed it between the open and the lock.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
        errno = ENOENT;
        return false;
    }
    return true;
}

// Makes a folder from the mkdtemp `pattern` and locks it; the folder named in a failure's
// message is `shown`.
Result<std::pair<fs::path, int>> make_locked(std::string pattern, const fs::path& shown) {
    if (::mkdtemp(pattern.data()) == nullptr) return err(folder_error_text(FolderRole::temp, shown, errno));
    const int fd = open_own(pattern, true);
    if (fd < 0 || !lock(fd, true)) {
        const int e = errno;
        if (fd >= 0) ::close(fd);
        ::rmdir(pattern.c_str());
        return err(folder_error_text(FolderRole::temp, shown, e));
    }
    return std::pair{fs::path(std::move(pattern)), fd};
}

}  // namespace

Result<WorkFolder> WorkFolder::take(const fs::path& stable, AtEnd at_end) {
    if (::mkdir(stable.c_str(), 0700) != 0 && errno != EEXIST) {
        return err(folder_error_text(FolderRole::temp, stable.parent_path(), errno));
    }
    // Closed to every other user: nobody else can have put anything into it.
    if (const int fd = open_own(stable, true); fd >= 0) {
        if (lock(fd, false)) return WorkFolder(stable, fd, true, at_end);
        ::close(fd);
    }
    // Held by a run of the same job, or not ours: a folder of this run's own.
    auto made = make_locked(stable.string() + "-XXXXXX", stable.parent_path());
    if (!made) return std::move(made).take_error();
    return WorkFolder(made->first, made->second, false, at_end);
}

Result<WorkFolder> WorkFolder::make_fresh(const fs::path& temp_dir, std::string_view prefix, AtEnd at_end) {
    std::error_code ec;
    const fs::path base = fs::absolute(temp_dir, ec);
    if (ec) return err(folder_error_text(FolderRole::temp, temp_dir, ec.value()));
    auto made = make_locked((base / (std::string(prefix) + "XXXXXX")).string(), temp_dir);
    if (!made) return std::move(made).take_error();
    return WorkFolder(made->first, made->second, false, at_end);
}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      fd_(std::exchange(other.fd_, -1)),
      stable_name_(other.stable_name_),
      at_end_(other.at_end_) {}

WorkFolder& WorkFolder::operator=(WorkFolder&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::exchange(other.path_, {});
        fd_ = std::exchange(other.fd_, -1);
        stable_name_ = other.stable_name_;
        at_end_ = other.at_end_;
    }
    return *this;
}

WorkFolder::~WorkFolder() { release(); }

void WorkFolder::release() {
    // Removed while still held, so that no other run takes it up meanwhile.
    if (at_end_ == AtEnd::remove && !path_.empty()) remove_all();
    path_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void WorkFolder::remove_all() const {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void sweep_work_folders(const fs::path& temp_dir, std::string_view prefix, std::chrono::seconds unchanged_for,
                        const fs::path& keep) {
    const auto cutoff = fs::file_time_type::clock::now() - unchanged_for;
    for (const fs::path& entry : folder_entries(temp_dir)) {
        if (!entry.filename().native().starts_with(prefix) || entry == keep) continue;
        std::error_code entry_ec;
        // A young folder is not even locked: a run taking it up again must not find it held.
        if (fs::symlink_status(entry, entry_ec).type() != fs::file_type::directory) continue;
        if (last_write(entry) >= cutoff) continue;
        // Held while it is removed, so that no run takes it up meanwhile; one a run holds
        // is that run's, whatever its age, and one written to since the look above stays.
        const int fd = open_own(entry, false);
        if (fd < 0) continue;
        if (lock(fd, false) && last_write(entry) < cutoff) fs::remove_all(entry, entry_ec);
        ::close(fd);
    }
}

}  // namespace orvel
