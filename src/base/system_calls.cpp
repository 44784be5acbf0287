#include "base/system_calls.hpp"

#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#if defined(__linux__) && !defined(ORVEL_PORTABLE)
#define ORVEL_LINUX_CALLS 1
#include <sys/inotify.h>
// glibc 2.36 declares pidfd_open without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}
#else
#define ORVEL_LINUX_CALLS 0
#endif

namespace orvel {

namespace fs = std::filesystem;

namespace {

// glibc declares the GNU strerror_r, which returns the text; others the POSIX one, which
// fills the buffer and returns 0 or an error number.
[[maybe_unused]] const char* strerror_text(const char* returned, const char*) { return returned; }
[[maybe_unused]] const char* strerror_text(int, const char* buf) { return buf; }

std::chrono::nanoseconds since_epoch(const timespec& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

std::string system_message(int errnum) {
    char buf[256] = "";
    const char* text = strerror_text(strerror_r(errnum, buf, sizeof buf), buf);
    if (text == nullptr || *text == '\0') return "Unknown error " + std::to_string(errnum);
    return text;
}

int cloexec_pipe(int fds[2]) {
#if ORVEL_LINUX_CALLS
    return ::pipe2(fds, O_CLOEXEC) == 0 ? 0 : errno;
#else
    // Open for a moment without the flag: a child spawned meanwhile by another thread gets
    // rid of them through spawn_closes_other_descriptors.
    if (::pipe(fds) != 0) return errno;
    for (int i = 0; i < 2; ++i) {
        if (::fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0) {
            const int e = errno;
            ::close(fds[0]);
            ::close(fds[1]);
            return e;
        }
    }
    return 0;
#endif
}

void spawn_closes_other_descriptors(posix_spawn_file_actions_t& actions, posix_spawnattr_t& attr,
                                    [[maybe_unused]] int first_closed) {
#if defined(POSIX_SPAWN_CLOEXEC_DEFAULT)
    // Apple's C library has no closefrom action; its attribute closes every descriptor that
    // no file action names, so the standard ones the child inherits are named; those above
    // them are named by the dup2 that puts them in place. Only open ones: naming a closed
    // one would fail the spawn.
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) posix_spawn_file_actions_addinherit_np(&actions, fd);
    }
    short flags = 0;
    posix_spawnattr_getflags(&attr, &flags);
    posix_spawnattr_setflags(&attr, static_cast<short>(flags | POSIX_SPAWN_CLOEXEC_DEFAULT));
#else
    // glibc and the BSDs: the portable build on Linux takes this way too.
    (void)attr;
    posix_spawn_file_actions_addclosefrom_np(&actions, first_closed);
#endif
}

int process_exit_fd([[maybe_unused]] pid_t pid) {
#if ORVEL_LINUX_CALLS
    return ::pidfd_open(pid, 0);
#else
    return -1;
#endif
}

void random_bytes(std::span<unsigned char> bytes) {
    std::size_t got = 0;
    while (got < bytes.size()) {
#if ORVEL_LINUX_CALLS
        const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
#else
        // At most 256 bytes a call.
        const std::size_t n = std::min<std::size_t>(bytes.size() - got, 256);
        if (::getentropy(bytes.data() + got, n) == 0) got += n;
#endif
    }
}

int open_unnamed_file([[maybe_unused]] const fs::path& dir) {
#if ORVEL_LINUX_CALLS
    return ::open(dir.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
#else
    errno = EOPNOTSUPP;
    return -1;
#endif
}

int name_unnamed_file([[maybe_unused]] int fd, [[maybe_unused]] const fs::path& path) {
#if ORVEL_LINUX_CALLS
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
#else
    return EOPNOTSUPP;
#endif
}

// Apple's names of the times are its own; POSIX took others.
#if defined(__APPLE__)
#define ORVEL_FILE_TIME(st, which) since_epoch((st).st_##which##timespec)
#else
#define ORVEL_FILE_TIME(st, which) since_epoch((st).st_##which##tim)
#endif

std::chrono::nanoseconds modified_time(const struct stat& st) { return ORVEL_FILE_TIME(st, m); }

std::chrono::nanoseconds status_changed_time(const struct stat& st) { return ORVEL_FILE_TIME(st, c); }

std::optional<FileWrites> FileWrites::watch(std::vector<fs::path> files) {
    if (files.empty() || files.size() > 32) return std::nullopt;
    const fs::path folder = files.front().parent_path();
    FileWrites writes(std::move(files));
#if ORVEL_LINUX_CALLS
    writes.fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (writes.fd_ < 0) return std::nullopt;
    // A watch of the folder, not the files: they may not be there yet.
    if (::inotify_add_watch(writes.fd_, folder.c_str(), IN_CLOSE_WRITE | IN_ONLYDIR) < 0) return std::nullopt;
#else
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    for (std::size_t i = 0; i < writes.files_.size(); ++i) writes.seen_[i] = look(writes.files_[i]);
#endif
    return writes;
}

FileWrites::FileWrites(FileWrites&& other) noexcept
    : files_(std::move(other.files_)), fd_(std::exchange(other.fd_, -1)), seen_(std::move(other.seen_)) {}

FileWrites& FileWrites::operator=(FileWrites&& other) noexcept {
    if (this != &other) {
        close_fd(fd_);
        files_ = std::move(other.files_);
        fd_ = std::exchange(other.fd_, -1);
        seen_ = std::move(other.seen_);
    }
    return *this;
}

FileWrites::~FileWrites() { close_fd(fd_); }

FileWrites::Look FileWrites::look(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino, st.st_size, modified_time(st)};
}

std::uint32_t FileWrites::next(int stop_fd) {
#if ORVEL_LINUX_CALLS
    alignas(inotify_event) char buf[4096];
    while (true) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        if (fds[1].revents != 0) return 0;
        std::uint32_t written = 0;
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
            for (char* p = buf; p < buf + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                for (std::size_t i = 0; event->len > 0 && i < files_.size(); ++i) {
                    if (files_[i].filename() == event->name) written |= std::uint32_t{1} << i;
                }
                p += sizeof(inotify_event) + event->len;
            }
        }
        if (written != 0) return written;
    }
#else
    // Often enough that an answer is ready long before a tool that has just written a file
    // ends; a look costs one stat a file.
    constexpr int kLookEveryMs = 100;
    while (true) {
        pollfd stop{stop_fd, POLLIN, 0};
        const int r = ::poll(&stop, 1, kLookEveryMs);
        if (r < 0 && errno != EINTR) return 0;
        if (r > 0) return 0;
        std::uint32_t written = 0;
        for (std::size_t i = 0; i < files_.size(); ++i) {
            if (const Look now = look(files_[i]); now != seen_[i]) {
                seen_[i] = now;
                written |= std::uint32_t{1} << i;
            }
        }
        if (written != 0) return written;
    }
#endif
}

}  // namespace orvel
