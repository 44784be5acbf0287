#include "media/download/deliver_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

#include "base/system_calls.hpp"
#include "base/text.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStagingPrefix = ".orvel-";
constexpr std::string_view kStagingSuffix = ".tmp";
constexpr std::size_t kStagingDigits = 16;

struct Staged {
    fs::path tmp;
    fs::path dest;
    bool replace = false;
    bool placed = false;
    int lock = -1;  // held on the staged file until it is placed or taken back
};

bool name_taken(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

bool no_hard_links(int e) { return e == EPERM || e == ENOTSUP || e == EOPNOTSUPP || e == EMLINK || e == EXDEV; }

int lock_name(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

// The system's error number of a failed copy, 0 for success. A loop of our own, since
// std::filesystem::copy_file reports a full disk as an input/output error. `out` is the
// staging file, already created and locked.
int copy_contents(const fs::path& from, int out) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return errno;
    int e = 0;
    static thread_local char buf[1 << 16];
    while (e == 0) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno != EINTR) e = errno;
            continue;
        }
        for (ssize_t done = 0; e == 0 && done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
            if (w > 0) done += w;
            if (w < 0 && errno != EINTR) e = errno;
            if (w == 0) e = ENOSPC;
        }
    }
    // A disk that filled up may say so only when the data reaches it.
    if (e == 0 && ::fsync(out) != 0) e = errno;
    ::close(in);
    return e;
}

// An unnamed file in `dir`, locked, where the file system makes them: a run killed while it
// copies leaves nothing behind. -1 where it does not (FAT, exFAT; macOS has none), or on
// any failure.
int unnamed_file(const fs::path& dir) {
    const int fd = open_unnamed_file(dir);
    if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

// Makes `s.tmp` a fresh staging file holding `from` and locks it. A hard link costs nothing
// where both folders share a file system that has them; elsewhere a copy, which a full disk
// ends part-way, made unnamed where it can be. A staging name that is taken is given up for
// another.
int stage(const fs::path& from, const fs::path& dir, Staged& s, LinkCall link) {
    int copied_fd = -1;
    for (int attempt = 0; attempt < 16; ++attempt) {
        s.tmp = staging_name(dir);
        if (copied_fd >= 0) {
            // The lock taken on the unnamed file holds on under its name.
            const int e = name_unnamed_file(copied_fd, s.tmp);
            if (e == EEXIST) continue;
            if (e != 0) ::close(copied_fd);
            if (e == 0) s.lock = copied_fd;
            return e;
        }
        if (link(from.c_str(), s.tmp.c_str()) == 0) {
            s.lock = lock_name(s.tmp);
            return 0;
        }
        const int e = errno;
        if (e == EEXIST) continue;
        if (!no_hard_links(e)) return e;
        if (const int unnamed = unnamed_file(dir); unnamed >= 0) {
            if (const int failed = copy_contents(from, unnamed); failed != 0) {
                ::close(unnamed);
                return failed;
            }
            copied_fd = unnamed;
            --attempt;  // the name is still to be found
            continue;
        }
        const int out = ::open(s.tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (out < 0 && errno == EEXIST) continue;
        if (out < 0) return errno;
        ::flock(out, LOCK_EX | LOCK_NB);
        s.lock = out;
        const int copied = copy_contents(from, out);
        if (copied != 0) ::unlink(s.tmp.c_str());
        return copied;
    }
    if (copied_fd >= 0) ::close(copied_fd);
    return EEXIST;
}

// Puts a staged file under its name. Without `replace`, link() is the test and the move in
// one step: it fails on a name that is taken, even one taken a moment ago.
int place(const Staged& s, LinkCall link) {
    if (s.replace) return ::rename(s.tmp.c_str(), s.dest.c_str()) == 0 ? 0 : errno;
    if (link(s.tmp.c_str(), s.dest.c_str()) == 0) {
        ::unlink(s.tmp.c_str());
        return 0;
    }
    const int e = errno;
    if (!no_hard_links(e)) return e;
    // A file system without hard links (FAT, exFAT) allows only a look, then a rename.
    if (name_taken(s.dest)) return EEXIST;
    return ::rename(s.tmp.c_str(), s.dest.c_str()) == 0 ? 0 : errno;
}

void release(std::vector<Staged>& staged) {
    for (auto& s : staged) {
        if (s.lock >= 0) ::close(s.lock);
        s.lock = -1;
    }
}

// What a replacing file took the place of is gone: a placed one stays.
void take_back(std::vector<Staged>& staged) {
    for (const auto& s : staged) {
        if (!s.placed) ::unlink(s.tmp.c_str());
        if (s.placed && !s.replace) ::unlink(s.dest.c_str());
    }
    release(staged);
}

bool is_staging_name(std::string_view name) {
    if (!name.starts_with(kStagingPrefix) || !name.ends_with(kStagingSuffix)) return false;
    const std::string_view digits =
        name.substr(kStagingPrefix.size(), name.size() - kStagingPrefix.size() - kStagingSuffix.size());
    return digits.size() == kStagingDigits && std::all_of(digits.begin(), digits.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c));
           });
}

}  // namespace

fs::path staging_name(const fs::path& dir) {
    unsigned char bytes[kStagingDigits / 2];
    random_bytes(bytes);
    std::string name(kStagingPrefix);
    for (const unsigned char b : bytes) {
        constexpr char kHex[] = "0123456789abcdef";
        name += kHex[b >> 4];
        name += kHex[b & 15];
    }
    return dir / (name + std::string(kStagingSuffix));
}

int folder_takes_files(const fs::path& dir) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path probe = staging_name(dir);
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return errno;
        ::close(fd);
        ::unlink(probe.c_str());
        return 0;
    }
    return EEXIST;
}

// A delivery locks each staging file the moment after it names it; the time covers that
// moment, far shorter than a second, and nothing more, so that a retry right after a run
// was killed already finds its file gone.
void remove_stale_staging(const fs::path& dir, std::chrono::milliseconds unchanged_for) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        if (!is_staging_name(entry.filename().native())) continue;
        struct stat st {};
        if (::lstat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        const auto age =
            std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) - status_changed_time(st);
        if (age < unchanged_for) continue;
        const int fd = ::open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        // Still the file that was looked at, and nobody's now.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_ino == st.st_ino &&
            held.st_dev == st.st_dev) {
            ::unlink(entry.c_str());
        }
        ::close(fd);
    }
}

namespace {

// Every name a site shaped (a chapter's title, a subtitle's language) reaches the user's
// folder without the characters that would make it show an extension it does not have.
fs::path delivered_name(const fs::path& dir, const Delivery& d) {
    return dir / text::replace_control_and_direction(d.from.filename().native());
}

}  // namespace

DeliveryOutcome deliver_files(const std::vector<Delivery>& files, const fs::path& dir, LinkCall link) {
    using Fault = DeliveryOutcome::Fault;
    if (link == nullptr) link = ::link;
    std::vector<Delivery> ordered = files;
    // A replacing file goes last, when nothing that could fail and take back the others
    // is left: what it replaced cannot be brought back.
    std::stable_partition(ordered.begin(), ordered.end(), [](const Delivery& d) { return !d.replace; });
    for (const auto& d : ordered) {
        const fs::path dest = delivered_name(dir, d);
        if (!d.replace && name_taken(dest)) return {Fault::name_taken, dest, {}};
    }
    std::vector<Staged> staged;
    for (const auto& d : ordered) {
        Staged s{{}, delivered_name(dir, d), d.replace};
        if (const int e = stage(d.from, dir, s, link); e != 0) {
            if (s.lock >= 0) ::close(s.lock);
            take_back(staged);
            return {Fault::failed, s.dest, text::os_error(e)};
        }
        staged.push_back(std::move(s));
    }
    for (auto& s : staged) {
        if (const int e = place(s, link); e != 0) {
            take_back(staged);
            if (e == EEXIST) return {Fault::name_taken, s.dest, {}};
            return {Fault::failed, s.dest, text::os_error(e)};
        }
        s.placed = true;
    }
    release(staged);
    return {};
}

}  // namespace orvel
