#include "media/download/deliver_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>

#include "base/text.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;

struct Staged {
    fs::path tmp;
    fs::path dest;
    bool replace = false;
    bool placed = false;
};

bool name_taken(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// The system's error number of a failed copy, 0 for success. A loop of our own, since
// std::filesystem::copy_file reports a full disk as an input/output error.
int copy_contents(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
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
    if (::close(out) != 0 && e == 0) e = errno;
    ::close(in);
    return e;
}

// A hard link costs nothing where both folders share a file system; elsewhere a copy,
// which a full disk ends part-way.
int stage(const fs::path& from, const fs::path& tmp) {
    if (::link(from.c_str(), tmp.c_str()) == 0) return 0;
    const int e = copy_contents(from, tmp);
    if (e != 0) ::unlink(tmp.c_str());
    return e;
}

// Puts a staged file under its name. Without `replace`, link() is the test and the move in
// one step: it fails on a name that is taken, even one taken a moment ago.
int place(const Staged& s) {
    if (s.replace) return ::rename(s.tmp.c_str(), s.dest.c_str()) == 0 ? 0 : errno;
    if (::link(s.tmp.c_str(), s.dest.c_str()) == 0) {
        ::unlink(s.tmp.c_str());
        return 0;
    }
    const int e = errno;
    if (e != EPERM && e != ENOTSUP && e != EOPNOTSUPP && e != EMLINK) return e;
    // A file system without hard links (FAT, exFAT) allows only a look, then a rename.
    if (name_taken(s.dest)) return EEXIST;
    return ::rename(s.tmp.c_str(), s.dest.c_str()) == 0 ? 0 : errno;
}

// What a replacing file took the place of is gone: a placed one stays.
void take_back(const std::vector<Staged>& staged) {
    for (const auto& s : staged) {
        if (!s.placed) ::unlink(s.tmp.c_str());
        if (s.placed && !s.replace) ::unlink(s.dest.c_str());
    }
}

}  // namespace

fs::path staging_name(const fs::path& dir) {
    static std::atomic<unsigned> next{0};
    return dir / (".orvel-" + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".tmp");
}

DeliveryOutcome deliver_files(const std::vector<Delivery>& files, const fs::path& dir) {
    using Fault = DeliveryOutcome::Fault;
    std::vector<Delivery> ordered = files;
    // A replacing file goes last, when nothing that could fail and take back the others
    // is left: what it replaced cannot be brought back.
    std::stable_partition(ordered.begin(), ordered.end(), [](const Delivery& d) { return !d.replace; });
    for (const auto& d : ordered) {
        const fs::path dest = dir / d.from.filename();
        if (!d.replace && name_taken(dest)) return {Fault::name_taken, dest, {}};
    }
    std::vector<Staged> staged;
    for (const auto& d : ordered) {
        Staged s{staging_name(dir), dir / d.from.filename(), d.replace};
        if (const int e = stage(d.from, s.tmp); e != 0) {
            take_back(staged);
            return {Fault::failed, s.dest, text::os_error(e)};
        }
        staged.push_back(std::move(s));
    }
    for (auto& s : staged) {
        if (const int e = place(s); e != 0) {
            take_back(staged);
            if (e == EEXIST) return {Fault::name_taken, s.dest, {}};
            return {Fault::failed, s.dest, text::os_error(e)};
        }
        s.placed = true;
    }
    return {};
}

}  // namespace orvel
