// The delivery into the user's folder: all or none, hard links or copies, staging names
// nobody can foresee, and the staging files a killed run left.

#include "media/delivery/deliver_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <set>

#include "base/system_calls.hpp"
#include "support/file_mode.hpp"
#include "support/small_tmpfs.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;
using testing::mode_of;
using testing::Umask;

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A file system without hard links, as link() answers on it.
int link_errno = 0;
int links_made = 0;
int refusing_link(const char*, const char*) {
    errno = link_errno;
    return -1;
}
int counting_link(const char* from, const char* to) {
    ++links_made;
    return ::link(from, to);
}

// Another program takes this name the moment before the link that would place a file
// there: after every look the delivery could make first.
fs::path taken_when_placed;
int racing_link(const char* from, const char* to) {
    if (fs::path(to) == taken_when_placed) write_file(to, "another program's");
    return ::link(from, to);
}

struct Folders {
    testing::TempDir dir;
    fs::path job = dir / "job";
    fs::path out = dir / "out";
    Folders() {
        fs::create_directories(job);
        fs::create_directories(out);
        write_file(job / "clip.mp4", "video");
        write_file(job / "clip.ko.srt", "subtitles");
    }
    std::vector<Delivery> both() const { return {{job / "clip.mp4"}, {job / "clip.ko.srt"}}; }
};

TEST(DeliverFiles, EveryAnswerThatMeansNoHardLinksCopies) {
    for (const int e : {EPERM, ENOTSUP, EOPNOTSUPP, EMLINK, EXDEV}) {
        SCOPED_TRACE(e);
        Folders f;
        link_errno = e;
        const auto outcome = deliver_files(f.both(), f.out, refusing_link);
        ASSERT_EQ(outcome.fault, DeliveryOutcome::Fault::none) << outcome.error;
        EXPECT_EQ(names_in(f.out), (std::set<std::string>{"clip.ko.srt", "clip.mp4"}));
        EXPECT_EQ(read_file(f.out / "clip.mp4"), "video");
        // A copy, not a second name of the job's file.
        EXPECT_EQ(fs::hard_link_count(f.job / "clip.mp4"), 1u);
    }
    // Any other answer is a failure of its own, and leaves nothing.
    Folders f;
    link_errno = EACCES;
    const auto outcome = deliver_files(f.both(), f.out, refusing_link);
    EXPECT_EQ(outcome.fault, DeliveryOutcome::Fault::failed);
    EXPECT_EQ(outcome.error, "Permission denied (os error 13)");
    EXPECT_TRUE(fs::is_empty(f.out));
}

// The subtitles cannot be placed (a folder holds their name in a way link() refuses only
// at the end): nothing of the run stays, and the retry once the cause is gone succeeds.
TEST(DeliverFiles, AllOrNoneWithSeveralFiles) {
    Folders f;
    fs::create_directory(f.out / "clip.ko.srt");
    std::vector<Delivery> files = f.both();
    files[1].replace = true;  // a rename over a folder fails after the video is in place
    const auto outcome = deliver_files(files, f.out);
    ASSERT_EQ(outcome.fault, DeliveryOutcome::Fault::failed);
    EXPECT_EQ(names_in(f.out), std::set<std::string>{"clip.ko.srt"});
    EXPECT_TRUE(fs::is_directory(f.out / "clip.ko.srt"));
    fs::remove(f.out / "clip.ko.srt");
    ASSERT_EQ(deliver_files(files, f.out).fault, DeliveryOutcome::Fault::none);
    EXPECT_EQ(names_in(f.out), (std::set<std::string>{"clip.ko.srt", "clip.mp4"}));
    EXPECT_EQ(read_file(f.out / "clip.ko.srt"), "subtitles");
}

// A name taken at the moment of placement is a taken name, not a failure; the video
// already placed is taken back, and what took the name stays as it was.
TEST(DeliverFiles, ANameTakenAtTheMomentOfPlacement) {
    Folders f;
    taken_when_placed = f.out / "clip.ko.srt";
    const auto outcome = deliver_files(f.both(), f.out, racing_link);
    EXPECT_EQ(outcome.fault, DeliveryOutcome::Fault::name_taken) << outcome.error;
    EXPECT_EQ(outcome.file, taken_when_placed);
    EXPECT_EQ(names_in(f.out), std::set<std::string>{"clip.ko.srt"});
    EXPECT_EQ(read_file(taken_when_placed), "another program's");
    EXPECT_EQ(names_in(f.job), (std::set<std::string>{"clip.ko.srt", "clip.mp4"}));
}

// Names planted at every name a process could foresee do not stop a delivery; a taken
// staging name is given up for another.
TEST(DeliverFiles, StagingNamesCannotBeForeseen) {
    Folders f;
    std::set<fs::path> seen;
    for (int i = 0; i < 100; ++i) {
        const fs::path name = staging_name(f.out);
        EXPECT_TRUE(name.filename().string().starts_with(".orvel-")) << name;
        EXPECT_EQ(name.filename().string().size(), 7u + 16u + 4u) << name;
        seen.insert(name);
    }
    EXPECT_EQ(seen.size(), 100u);
    fs::create_directory(f.dir / "elsewhere");
    for (int pid = 0; pid < 50; ++pid) {
        fs::create_symlink(f.dir / "elsewhere" / "x", f.out / (".orvel-" + std::to_string(pid) + "-0.tmp"));
    }
    links_made = 0;
    ASSERT_EQ(deliver_files(f.both(), f.out, counting_link).fault, DeliveryOutcome::Fault::none);
    EXPECT_EQ(links_made, 4) << "one staging link and one placing link for each file";
    EXPECT_TRUE(fs::is_empty(f.dir / "elsewhere"));
    EXPECT_EQ(folder_takes_files(f.out), 0);
}

// Only this user's staging files that nobody holds and that have not changed for a while
// are taken as a killed run's; anything else of that look stays.
TEST(DeliverFiles, StaleStagingFilesOfOursGo) {
    Folders f;
    const fs::path stale = staging_name(f.out);
    const fs::path held = staging_name(f.out);
    const fs::path fresh = staging_name(f.out);
    for (const auto& p : {stale, held}) write_file(p, "106 MB, once");
    write_file(f.out / ".orvel-123-4.tmp", "not of our naming");
    write_file(f.out / ".orvel-0123456789ABCDEF.tmp", "capitals, which staging_name never makes");
    write_file(f.out / "video.mp4", "the user's");
    const int lock = ::open(held.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    // A change time cannot be set back: the bound is shortened instead of the file aged.
    remove_stale_staging(f.out, std::chrono::seconds(0));
    ::close(lock);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(f.out / ".orvel-123-4.tmp"));
    EXPECT_TRUE(fs::exists(f.out / ".orvel-0123456789ABCDEF.tmp"));
    EXPECT_TRUE(fs::exists(f.out / "video.mp4"));
    // With the real bound, a file changed a moment ago is left alone.
    write_file(fresh, "being staged");
    remove_stale_staging(f.out);
    EXPECT_TRUE(fs::exists(fresh));
}

// A default ACL of owner rw, group rw, others r on `dir`, in the kernel's own form: a new
// file there is then 0664 whatever the umask says. False where the file system has none.
bool give_default_acl(const fs::path& dir) {
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    struct {
        std::uint32_t version = 2;
        Entry entries[3] = {{0x01, 6, ~0u}, {0x04, 6, ~0u}, {0x20, 4, ~0u}};  // user, group, other
    } acl;
    return ::setxattr(dir.c_str(), "system.posix_acl_default", &acl, sizeof acl, 0) == 0;
}

// A delivered file has the mode of any new file of the user's in that folder, whether it
// got there as a hard link (made in the job's folder under its own mode), an unnamed copy
// onto another file system, or a named copy where neither works.
TEST(DeliverFiles, ADeliveredFileHasTheFoldersUsualMode) {
    const testing::SmallTmpfs other("4m");
    if (!other.mounted()) GTEST_SKIP() << other.reason();
    const struct {
        const char* how;
        bool other_disk;
        mode_t umask;
        bool acl;
        int mode;
    } cases[] = {
        {"hard link", false, 022, false, 0644}, {"hard link", false, 027, false, 0640},
        {"hard link", false, 002, true, 0664},  {"copy to another disk", true, 022, false, 0644},
        {"copy to another disk", true, 077, false, 0600}, {"copy to another disk", true, 077, true, 0664},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " umask " + std::to_string(c.umask) + (c.acl ? " with ACL" : ""));
        Folders f;
        // yt-dlp's own files in the job's folder are made under the job's umask.
        fs::permissions(f.job / "clip.mp4", fs::perms(0600));
        const fs::path dir = (c.other_disk ? other.path() : f.dir.path()) / ("out" + std::to_string(n++));
        fs::create_directories(dir);
        if (c.acl && !give_default_acl(dir)) {
            ADD_FAILURE() << "no default ACL on " << dir << ": " << std::strerror(errno);
            continue;
        }
        const Umask mask(c.umask);
        ASSERT_EQ(deliver_files(f.both(), dir).fault, DeliveryOutcome::Fault::none);
        EXPECT_EQ(fs::hard_link_count(f.job / "clip.mp4"), c.other_disk ? 1u : 2u) << "hard links on one disk";
        EXPECT_EQ(mode_of(dir / "clip.mp4"), c.mode);
        EXPECT_EQ(mode_of(dir / "clip.ko.srt"), c.mode);
    }
}

// Subtitles of a second kind of the same video (a GIF after the MP4) are those the folder
// holds already: no clash, and the earlier file is left as it is. Subtitles that differ,
// or the asked file itself, are still a clash.
TEST(DeliverFiles, SameBytesAlreadyThereAreThatFile) {
    const struct {
        const char* there;
        bool same_bytes_are_it;
        DeliveryOutcome::Fault fault;
    } cases[] = {
        {"subtitles", true, DeliveryOutcome::Fault::none},
        {"subtitlez", true, DeliveryOutcome::Fault::name_taken},
        {"subtitles, longer", true, DeliveryOutcome::Fault::name_taken},
        {"subtitles", false, DeliveryOutcome::Fault::name_taken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.there);
        Folders f;
        write_file(f.out / "clip.ko.srt", c.there);
        const auto earlier = fs::hard_link_count(f.out / "clip.ko.srt");
        const auto outcome = deliver_files({{f.job / "clip.mp4"}, {f.job / "clip.ko.srt", false, c.same_bytes_are_it}},
                                           f.out);
        EXPECT_EQ(outcome.fault, c.fault) << outcome.error;
        const bool ok = c.fault == DeliveryOutcome::Fault::none;
        const std::set<std::string> left =
            ok ? std::set<std::string>{"clip.ko.srt", "clip.mp4"} : std::set<std::string>{"clip.ko.srt"};
        EXPECT_EQ(names_in(f.out), left);
        EXPECT_EQ(read_file(f.out / "clip.ko.srt"), c.there);
        EXPECT_EQ(fs::hard_link_count(f.out / "clip.ko.srt"), earlier) << "the earlier file, untouched";
        if (!ok) {
            EXPECT_EQ(outcome.file, f.out / "clip.ko.srt");
        }
    }
}

// Two GIFs that replace the user's earlier ones, the second of which cannot be placed:
// the first is taken back and the user's own a.gif is there again, with hard links and
// without; nothing of the run's staging stays. Once the name is free, both replace.
TEST(DeliverFiles, ReplacingFilesAreAllOrNone) {
    for (const int no_links : {0, EXDEV, EPERM}) {
        SCOPED_TRACE(no_links);
        Folders f;
        write_file(f.job / "a.gif", "new a");
        write_file(f.job / "b.gif", "new b");
        write_file(f.out / "a.gif", "the user's a");
        write_file(f.out / "c.gif", "the user's c");
        fs::create_directory(f.out / "b.gif");  // a rename over a folder fails
        write_file(f.out / "b.gif" / "inside", "kept");
        link_errno = no_links;
        const LinkCall link = no_links == 0 ? LinkCall(counting_link) : LinkCall(refusing_link);
        const std::vector<Delivery> gifs = {{f.job / "a.gif", true}, {f.job / "b.gif", true}, {f.job / "clip.mp4"}};
        const auto outcome = deliver_files(gifs, f.out, link);
        ASSERT_EQ(outcome.fault, DeliveryOutcome::Fault::failed);
        EXPECT_EQ(outcome.file, f.out / "b.gif");
        EXPECT_NE(outcome.error_number, 0);
        EXPECT_TRUE(outcome.left.empty());
        EXPECT_EQ(names_in(f.out), (std::set<std::string>{"a.gif", "b.gif", "c.gif"}));
        EXPECT_EQ(read_file(f.out / "a.gif"), "the user's a");
        EXPECT_EQ(read_file(f.out / "b.gif" / "inside"), "kept");

        fs::remove_all(f.out / "b.gif");
        const auto retried = deliver_files(gifs, f.out, link);
        ASSERT_EQ(retried.fault, DeliveryOutcome::Fault::none) << retried.error;
        EXPECT_EQ(names_in(f.out), (std::set<std::string>{"a.gif", "b.gif", "c.gif", "clip.mp4"}));
        EXPECT_EQ(read_file(f.out / "a.gif"), "new a");
        EXPECT_EQ(read_file(f.out / "b.gif"), "new b");
        EXPECT_EQ(read_file(f.out / "c.gif"), "the user's c");
    }
}

// A run killed while it copies a file into a folder on another file system leaves nothing
// there where the copy can have no name until it is whole; elsewhere (macOS, FAT) it leaves
// one staging file, which nobody holds and the next delivery's sweep removes.
TEST(DeliverFiles, ACopyKilledPartWayLeavesNothingOfItsName) {
    Folders f;
    const fs::path source = f.job / "coming.mp4";
    ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        link_errno = EXDEV;
        deliver_files({{source}}, f.out, refusing_link);
        ::_exit(0);
    }
    // The copy takes what is written and then waits for more, part-way.
    const int writer = ::open(source.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const std::string part(1 << 20, 'v');
    ASSERT_EQ(::write(writer, part.data(), part.size()), static_cast<ssize_t>(part.size()));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(writer);
    EXPECT_TRUE(WIFSIGNALED(status));
    const int unnamed = open_unnamed_file(f.out);
    if (unnamed >= 0) {
        ::close(unnamed);
        EXPECT_EQ(names_in(f.out), std::set<std::string>{});
        return;
    }
    const std::set<std::string> left = names_in(f.out);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left.begin()->starts_with(".orvel-")) << *left.begin();
    remove_stale_staging(f.out, std::chrono::seconds(0));
    EXPECT_EQ(names_in(f.out), std::set<std::string>{});
}

}  // namespace
}  // namespace orvel
