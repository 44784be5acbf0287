// The calls that differ between systems, as the rest of the core relies on them. A build with
// ORVEL_PORTABLE runs these against the POSIX ways.

#include "base/system_calls.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "support/eventually.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;
using testing::write_file;

TEST(SystemCalls, MessagesOfErrorNumbers) {
    EXPECT_EQ(system_message(ENOENT), "No such file or directory");
    EXPECT_EQ(system_message(ENOSPC), "No space left on device");
    EXPECT_TRUE(system_message(4242).starts_with("Unknown error")) << system_message(4242);
}

TEST(SystemCalls, PipeEndsCloseOnExecAndCarryData) {
    int fds[2];
    ASSERT_EQ(cloexec_pipe(fds), 0);
    for (const int fd : fds) EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
    ASSERT_EQ(::write(fds[1], "ab", 2), 2);
    char got[2] = {};
    EXPECT_EQ(::read(fds[0], got, 2), 2);
    EXPECT_EQ(std::string(got, 2), "ab");
    ::close(fds[0]);
    ::close(fds[1]);
}

// More than the system gives in one call (getentropy: 256 bytes): the end is filled too.
TEST(SystemCalls, RandomBytesFillALongBuffer) {
    std::vector<unsigned char> first(1000, 0), second(1000, 0);
    random_bytes(first);
    random_bytes(second);
    const auto zero = [](unsigned char b) { return b == 0; };
    EXPECT_FALSE(std::all_of(first.end() - 256, first.end(), zero));
    EXPECT_NE(first, second);
}

TEST(SystemCalls, FileTimesToTheNanosecond) {
    TempDir dir;
    const fs::path file = dir / "f";
    write_file(file, "x");
    const timespec times[2] = {{1, 0}, {1'234'567'890, 123'456'789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const auto before = std::chrono::system_clock::now().time_since_epoch();
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const auto after = std::chrono::system_clock::now().time_since_epoch();
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(modified_time(st), 1'234'567'890s + 123'456'789ns);
    // The file system's clock may lag the system's by a tick.
    EXPECT_GE(status_changed_time(st), before - 1s);
    EXPECT_LE(status_changed_time(st), after + 1s);
}

// As yt-dlp reports a file: opened, one line appended, closed; the file may not be there
// when the watch begins.
TEST(SystemCalls, FileWritesReportTheirFileAloneUntilStopped) {
    TempDir dir;
    const fs::path file = dir / "reported.txt";
    auto writes = FileWrites::watch(file);
    ASSERT_TRUE(writes.has_value());
    int stop[2];
    ASSERT_EQ(cloexec_pipe(stop), 0);
    std::atomic<int> reports = 0;
    std::thread watcher([&] {
        while (writes->next(stop[0])) ++reports;
    });

    write_file(dir / "other.txt", "not watched");
    std::this_thread::sleep_for(300ms);  // several looks of the polling watch
    EXPECT_EQ(reports, 0);
    // A look may catch a write half-done and report it twice; each write is reported.
    write_file(file, "one\n");
    EXPECT_TRUE(testing::eventually([&] { return reports >= 1; }));
    std::this_thread::sleep_for(300ms);
    const int after_one = reports;
    std::ofstream(file, std::ios::app) << "two\n";
    EXPECT_TRUE(testing::eventually([&] { return reports > after_one; }));

    ASSERT_EQ(::write(stop[1], "", 1), 1);
    watcher.join();  // next() answered false: a watch that missed the stop would hang here
    ::close(stop[0]);
    ::close(stop[1]);
}

TEST(SystemCalls, NoWatchInAFolderThatIsNotThere) {
    TempDir dir;
    EXPECT_FALSE(FileWrites::watch(dir / "missing" / "reported.txt").has_value());
    write_file(dir / "plain", "a file, not a folder");
    EXPECT_FALSE(FileWrites::watch(dir / "plain" / "reported.txt").has_value());
}

}  // namespace
}  // namespace orvel
