#include "media/download/job_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "base/sha256.hpp"
#include "media/folder_message.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "orvelydl-job-";

// The newest write time of the folder and everything in it: a download under way writes
// to its partial file, which changes the file and not the folders above it.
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

// The permission bits of a folder, not a link, of this user's; nothing for anything else.
std::optional<mode_t> own_folder_mode(const fs::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
    return st.st_mode & 07777;
}

// The folder, opened and locked for this run alone; -1 when another run holds it (or it
// cannot be opened), with errno saying which.
int open_locked(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    // A sweep may have removed it between the open and the lock.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
        ::close(fd);
        errno = ENOENT;
        return -1;
    }
    return fd;
}

Result<int> make_subfolders(const fs::path& folder, int fd) {
    for (const std::string_view sub : {kJobOutputDir, kJobWorkDir}) {
        const fs::path p = folder / sub;
        if (::mkdir(p.c_str(), 0700) == 0) continue;
        const int e = errno;
        struct stat st {};
        if (e == EEXIST && ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        ::close(fd);
        return err(folder_error_text(FolderRole::temp, folder, e));
    }
    return fd;
}

}  // namespace

fs::path job_folder_path(const fs::path& temp_dir, const DownloadOptions& opts) {
    // NUL separates the fields: none of them can hold one that reaches this point. The
    // flags and numbers go in as digits.
    const std::string flags = {char('0' + opts.subtitles_enabled), char('0' + opts.subtitle_auto),
                               char('0' + opts.subtitle_embed),    char('0' + opts.sponsorblock),
                               char('0' + opts.split_chapters),    char('0' + opts.live_from_start)};
    std::string key = opts.url;
    for (const std::string& field :
         {opts.format_id, opts.output_dir, opts.download_section, opts.subtitle_langs, opts.cookies_browser, flags,
          std::to_string(opts.gif_fps), std::to_string(opts.gif_width)}) {
        key += '\0' + field;
    }
    return temp_dir / (std::string(kPrefix) + sha256_hex(key).substr(0, 16));
}

Result<JobFolder> JobFolder::take(const fs::path& stable) {
    int fd = -1;
    fs::path folder = stable;
    if (::mkdir(stable.c_str(), 0700) == 0 || errno == EEXIST) {
        // Closed to every other user: nobody else can have put anything into it.
        const auto mode = own_folder_mode(stable);
        if (mode && (*mode & 077) == 0) fd = open_locked(stable);
    } else {
        return err(folder_error_text(FolderRole::temp, stable.parent_path(), errno));
    }
    if (fd < 0) {
        // Held by a run of the same request, or not ours: a folder of this run's own.
        std::string fresh = stable.string() + "-XXXXXX";
        if (::mkdtemp(fresh.data()) == nullptr) {
            return err(folder_error_text(FolderRole::temp, stable.parent_path(), errno));
        }
        folder = fresh;
        fd = open_locked(folder);
        if (fd < 0) return err(folder_error_text(FolderRole::temp, folder, errno));
    }
    auto made = make_subfolders(folder, fd);
    if (!made) return std::move(made).take_error();
    return JobFolder(folder, *made, folder == stable);
}

JobFolder::~JobFolder() {
    if (fd_ >= 0) ::close(fd_);
}

void JobFolder::remove_all() const {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void JobFolder::remove_if_empty() const {
    std::error_code ignored;
    for (const std::string_view sub : {kJobOutputDir, kJobWorkDir}) fs::remove(path_ / sub, ignored);
    fs::remove(path_, ignored);
}

void JobFolder::keep_for_retry() const {
    if (found_again_) {
        remove_if_empty();
    } else {
        remove_all();
    }
}

void sweep_old_job_folders(const fs::path& temp_dir, const fs::path& keep) {
    const auto cutoff = fs::file_time_type::clock::now() - kJobFolderKeep;
    std::error_code ec;
    fs::directory_iterator it(temp_dir, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        if (!entry.filename().native().starts_with(kPrefix) || entry == keep) continue;
        if (!own_folder_mode(entry) || last_write(entry) >= cutoff) continue;
        // Held while it is removed, so that no run takes it up meanwhile; one a run holds
        // is that run's, whatever its age.
        const int fd = open_locked(entry);
        if (fd < 0) continue;
        std::error_code entry_ec;
        fs::remove_all(entry, entry_ec);
        ::close(fd);
    }
}

}  // namespace orvel
