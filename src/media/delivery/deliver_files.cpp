#include "media/delivery/deliver_files.hpp"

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
#include "media/folder_message.hpp"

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
    // The file `dest` held before a replacing file, under a staging name until the whole
    // delivery holds; a second name of it, or (without hard links) its only one once moved.
    fs::path earlier;
    bool move_earlier = false;   // no hard links: moved to `earlier` when this is placed
    bool earlier_moved = false;  // and now it is
    int earlier_lock = -1;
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
// where both folders share a file system that has them, and is given `mode`, the mode a new
// file gets in `dir` (a copy is made so and gets it by itself); elsewhere a copy, which a
// full disk ends part-way, made unnamed where it can be. A staging name that is taken is
// given up for another.
int stage(const fs::path& from, const fs::path& dir, mode_t mode, Staged& s, LinkCall link) {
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
            // A file system that keeps no modes of its own (a share, say) refuses the change
            // and shows every file alike: the file is then as any other there.
            if (s.lock >= 0) ::fchmod(s.lock, mode);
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

// Gives the file that a replacing `s` is to take the place of a second name, so that a
// delivery taken back can put it back. Without hard links it is moved there only when `s`
// is placed.
int keep_earlier(const fs::path& dir, Staged& s, LinkCall link) {
    struct stat st {};
    if (::lstat(s.dest.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode)) return 0;  // a rename over it fails, and nothing is lost
    for (int attempt = 0; attempt < 16; ++attempt) {
        s.earlier = staging_name(dir);
        if (link(s.dest.c_str(), s.earlier.c_str()) == 0) {
            s.earlier_lock = lock_name(s.earlier);
            return 0;
        }
        const int e = errno;
        if (e == EEXIST) continue;
        if (no_hard_links(e) && !name_taken(s.earlier)) {
            s.move_earlier = true;
            return 0;
        }
        s.earlier.clear();
        return e;
    }
    s.earlier.clear();
    return EEXIST;
}

// Puts a staged file under its name. Without `replace`, link() is the test and the move in
// one step: it fails on a name that is taken, even one taken a moment ago.
int place(Staged& s, LinkCall link) {
    if (s.replace) {
        if (s.move_earlier) {
            if (::rename(s.dest.c_str(), s.earlier.c_str()) != 0) return errno;
            s.earlier_moved = true;
        }
        return ::rename(s.tmp.c_str(), s.dest.c_str()) == 0 ? 0 : errno;
    }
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
        for (int* fd : {&s.lock, &s.earlier_lock}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
    }
}

// Brings the folder back to what it was: a placed file goes, and a replaced one comes back
// under its name. Answers the names that could not be brought back.
std::vector<fs::path> take_back(std::vector<Staged>& staged) {
    std::vector<fs::path> left;
    for (auto it = staged.rbegin(); it != staged.rend(); ++it) {
        const Staged& s = *it;
        if (!s.placed) ::unlink(s.tmp.c_str());
        const bool earlier_off = s.earlier_moved || (s.placed && !s.earlier.empty());
        if (earlier_off) {
            // A rename puts it back over the new file in one step.
            if (::rename(s.earlier.c_str(), s.dest.c_str()) != 0) left.push_back(s.dest);
        } else {
            if (!s.earlier.empty() && !s.move_earlier) ::unlink(s.earlier.c_str());
            if (s.placed && ::unlink(s.dest.c_str()) != 0 && errno != ENOENT) left.push_back(s.dest);
        }
    }
    release(staged);
    std::reverse(left.begin(), left.end());
    return left;
}

// The replaced files are no longer needed once everything is in place.
void finish(std::vector<Staged>& staged) {
    for (const auto& s : staged) {
        if (!s.earlier.empty() && (!s.move_earlier || s.earlier_moved)) ::unlink(s.earlier.c_str());
    }
    release(staged);
}

// Whether `file` in the job's folder and `there` in the user's hold the same bytes: the
// sizes first, which settle nearly every case, then the contents.
bool same_bytes(const fs::path& file, const fs::path& there) {
    const int a = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const int b = ::open(there.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    bool same = false;
    struct stat sa {}, sb {};
    if (a >= 0 && b >= 0 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && S_ISREG(sa.st_mode) &&
        S_ISREG(sb.st_mode) && sa.st_size == sb.st_size) {
        static thread_local char buf_a[1 << 16], buf_b[1 << 16];
        same = true;
        for (off_t at = 0; same && at < sa.st_size;) {
            const ssize_t n = ::pread(a, buf_a, sizeof buf_a, at);
            same = n > 0 && ::pread(b, buf_b, static_cast<std::size_t>(n), at) == n &&
                   std::equal(buf_a, buf_a + n, buf_b);
            at += n;
        }
    }
    if (a >= 0) ::close(a);
    if (b >= 0) ::close(b);
    return same;
}

bool is_staging_name(std::string_view name) {
    if (!name.starts_with(kStagingPrefix) || !name.ends_with(kStagingSuffix)) return false;
    const std::string_view digits =
        name.substr(kStagingPrefix.size(), name.size() - kStagingPrefix.size() - kStagingSuffix.size());
    // Lower case only, as staging_name makes them: a name in capitals is none of ours.
    return digits.size() == kStagingDigits && std::all_of(digits.begin(), digits.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

fs::path staging_name(const fs::path& dir) {
    unsigned char bytes[kStagingDigits / 2];
    random_bytes(bytes);
    const std::string digits = text::hex_digits({reinterpret_cast<const char*>(bytes), sizeof bytes});
    return dir / (std::string(kStagingPrefix) + digits + std::string(kStagingSuffix));
}

int folder_takes_files(const fs::path& dir, mode_t* mode) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path probe = staging_name(dir);
        // Made as any new file of the user's: the umask and the folder's default ACL say its mode.
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return errno;
        struct stat st {};
        if (mode != nullptr && ::fstat(fd, &st) == 0) *mode = st.st_mode & 07777;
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
    std::vector<Delivery> ordered;
    for (const auto& d : files) {
        const fs::path dest = delivered_name(dir, d);
        if (d.replace || !name_taken(dest)) {
            ordered.push_back(d);
        } else if (!d.same_bytes_are_it || !same_bytes(d.from, dest)) {
            return {Fault::name_taken, dest, {}, EEXIST, {}};
        }
    }
    // A replacing file goes last, when the least is left that could fail after it.
    std::stable_partition(ordered.begin(), ordered.end(), [](const Delivery& d) { return !d.replace; });
    const auto failed = [](std::vector<Staged>& staged, const fs::path& file, int e) {
        std::vector<fs::path> left = take_back(staged);
        if (e == EEXIST) return DeliveryOutcome{Fault::name_taken, file, {}, e, std::move(left)};
        return DeliveryOutcome{Fault::failed, file, text::os_error(e), e, std::move(left)};
    };
    mode_t mode = 0644;
    if (const int e = folder_takes_files(dir, &mode); e != 0 && !ordered.empty()) {
        std::vector<Staged> none;
        return failed(none, delivered_name(dir, ordered.front()), e);
    }
    std::vector<Staged> staged;
    for (const auto& d : ordered) {
        Staged s;
        s.dest = delivered_name(dir, d);
        s.replace = d.replace;
        if (const int e = stage(d.from, dir, mode, s, link); e != 0) {
            if (s.lock >= 0) ::close(s.lock);
            return failed(staged, s.dest, e);
        }
        const int e = s.replace ? keep_earlier(dir, s, link) : 0;
        staged.push_back(std::move(s));
        if (e != 0) return failed(staged, staged.back().dest, e);
    }
    for (auto& s : staged) {
        if (const int e = place(s, link); e != 0) return failed(staged, s.dest, e);
        s.placed = true;
    }
    finish(staged);
    return {};
}

std::string delivery_failure_text(std::string_view what, const DeliveryOutcome& outcome, const fs::path& dir) {
    const int e = outcome.error_number;
    const bool folder_is_cause = e == ENOSPC || e == EDQUOT || e == EROFS || e == EACCES || e == EPERM;
    const std::string why = folder_is_cause
                                ? folder_error_text(FolderRole::save, dir, e)
                                : text::lossy_utf8(outcome.file.native()) + " (" + text::os_error(e) + ")";
    if (outcome.left.empty()) {
        return std::string(what) + "을 저장 폴더로 옮기지 못해 저장 폴더는 받기 전 그대로입니다. " + why;
    }
    std::string names;
    for (const auto& f : outcome.left) names += (names.empty() ? "" : ", ") + text::lossy_utf8(f.filename().native());
    return std::string(what) +
           "을 저장 폴더로 모두 옮기지 못했고, 저장 폴더를 받기 전으로 되돌리지도 못했습니다. 받기 전과 달라진 파일: " +
           names + ". " + why;
}

}  // namespace orvel
