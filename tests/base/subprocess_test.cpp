#include "base/subprocess.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "support/eventually.hpp"
#include "support/temp_dir.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

SpawnSpec sh(const std::string& script) {
    SpawnSpec s;
    s.program = "/bin/sh";
    s.args = {"-c", script};
    return s;
}

bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

// A process that exited but was never collected shows state Z in /proc.
bool zombie(pid_t pid) {
    const std::string stat = testing::read_file("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z';
}

TEST(Subprocess, ToolCommandLeadsItsGroupAndSeesThePythonVariables) {
    testing::ScopedEnv inherited("ORVEL_TEST_INHERITED", "kept");
    testing::ScopedEnv replaced("PYTHONUTF8", "0");
    SpawnSpec spec = make_command("/bin/sh");
    spec.args = {"-c", "echo $$ $(ps -o pgid= -p $$) $PYTHONUTF8 $PYTHONIOENCODING $ORVEL_TEST_INHERITED"};
    auto out = run_collect(spec);
    ASSERT_TRUE(out.ok()) << out.error();
    std::istringstream words(out->out);
    std::string pid, pgid, utf8, encoding, kept;
    words >> pid >> pgid >> utf8 >> encoding >> kept;
    EXPECT_EQ(pid, pgid);
    EXPECT_EQ(utf8, "1");
    EXPECT_EQ(encoding, "utf-8");
    EXPECT_EQ(kept, "kept");
    EXPECT_TRUE(out->status.success());
}

TEST(Subprocess, CollectsBothStreamsAndTheExitCode) {
    auto out = run_collect(sh("printf 'out'; printf 'err' >&2; exit 3"));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->out, "out");
    EXPECT_EQ(out->err, "err");
    EXPECT_EQ(out->status.code, 3);
    EXPECT_FALSE(out->status.success());
}

TEST(Subprocess, StartFailureIsTheSystemMessage) {
    SpawnSpec spec;
    spec.program = "/nonexistent/tool";
    auto child = Subprocess::spawn(spec);
    ASSERT_FALSE(child.ok());
    EXPECT_EQ(child.error(), "No such file or directory (os error 2)");

    TempDir dir;
    std::filesystem::create_directory(dir / "yt-dlp");
    spec.program = dir / "yt-dlp";
    child = Subprocess::spawn(spec);
    ASSERT_FALSE(child.ok());
    EXPECT_EQ(child.error(), "Permission denied (os error 13)");
}

TEST(Subprocess, WaitWithLimitAndGroupSignal) {
    SpawnSpec spec = make_command("/bin/sh");
    spec.args = {"-c", "sleep 30 & wait"};
    auto child = Subprocess::spawn(spec);
    ASSERT_TRUE(child.ok());
    auto early = child->wait_for(100ms);
    ASSERT_TRUE(early.ok()) << early.error();
    EXPECT_FALSE(early->has_value());
    EXPECT_TRUE(alive(child->pid()));
    // The grandchild (sleep) is in the same group and ends with it.
    EXPECT_TRUE(child->signal_group(SIGTERM));
    auto status = child->wait_for(testing::kHangLimit);
    ASSERT_TRUE(status.ok()) << status.error();
    ASSERT_TRUE(status->has_value());
    EXPECT_EQ((*status)->signal, SIGTERM);
    EXPECT_TRUE(testing::eventually([&] { return !child->signal_group(0); }))
        << "no process should remain in the group";
}

TEST(Subprocess, FailedWaitIsTheSystemMessageNeverAnExitCode) {
    testing::ChildSignalIgnored ignored;
    const std::string no_child = "No child processes (os error 10)";
    // The bound only keeps a broken wait_for from spinning forever; a sound one answers
    // as soon as the child is gone.
    constexpr auto limit = 120s;
    const struct {
        const char* name;
        std::function<std::string()> error;
    } cases[] = {
        {"wait",
         [] {
             auto c = Subprocess::spawn(sh("exit 1"));
             auto s = c->wait();
             return s.ok() ? std::string("exited") : s.error();
         }},
        {"wait_for",
         [&] {
             auto c = Subprocess::spawn(sh("exit 1"));
             auto s = c->wait_for(limit);
             return s.ok() ? std::string(s->has_value() ? "exited" : "limit passed") : s.error();
         }},
        {"run_collect",
         [] {
             auto o = run_collect(sh("echo out; exit 1"));
             return o.ok() ? std::string("exited") : o.error();
         }},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.error(), no_child) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, limit / 2) << c.name;
    }
}

TEST(Subprocess, DroppedHandleLeavesTheChildRunningAndReapsIt) {
    TempDir dir;
    const auto marker = dir / "done";
    const auto go = dir / "go";
    pid_t pid = -1;
    {
        // The child ends only when the test lets it, so it is surely running when the handle goes.
        auto child = Subprocess::spawn(sh("i=0; while [ ! -e '" + go.string() +
                                          "' ] && [ $i -lt 12000 ]; do sleep 0.01; "
                                          "i=$((i + 1)); done; touch '" +
                                          marker.string() + "'"));
        ASSERT_TRUE(child.ok());
        pid = child->pid();
    }
    EXPECT_TRUE(alive(pid));
    testing::write_file(go, "");
    EXPECT_TRUE(testing::eventually([&] { return std::filesystem::exists(marker); }))
        << "the dropped child kept running to its end";
    EXPECT_TRUE(testing::eventually([&] { return !alive(pid) || !zombie(pid); })) << "the ended child was reaped";
}

TEST(Subprocess, ChildGetsOnlyTheThreeStandardStreams) {
    const int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    ASSERT_GE(leaked, 3);
    auto out = run_collect(sh("ls /proc/self/fd"));
    ::close(leaked);
    ASSERT_TRUE(out.ok());
    // 0, 1, 2, and the descriptor ls opens to read the folder.
    std::istringstream fds(out->out);
    std::vector<int> seen;
    for (int fd; fds >> fd;) seen.push_back(fd);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), leaked), leaked == 3 ? 1 : 0) << out->out;
    EXPECT_LE(seen.size(), 4u) << out->out;
}

// A descriptor passed on is the child's fourth, wherever it stands here, and what it holds
// (a folder's lock) lasts while the child lives, after this process has let it go.
TEST(Subprocess, PassedDescriptorHoldsItsLockAsLongAsTheChild) {
    TempDir dir;
    const std::filesystem::path locked = dir / "locked", go = dir / "go", seen = dir / "seen";
    std::filesystem::create_directory(locked);
    const auto open_locked = [&] { return ::open(locked.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); };
    const auto held = [&] {
        const int fd = open_locked();
        const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return busy;
    };
    const struct {
        const char* what;
        int at;  // where the descriptor stands here; -1: where it was opened
    } cases[] = {{"as opened", -1}, {"at the child's number for it", kPassedFd}, {"at standard input's", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(go);
        int fd = open_locked();
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        int saved = -1;  // what stood at c.at, put back once the child has started
        if (c.at >= 0 && fd != c.at) {
            saved = ::fcntl(c.at, F_DUPFD_CLOEXEC, 10);
            ASSERT_EQ(::dup2(fd, c.at), c.at);
            ::close(fd);
            fd = c.at;
        }
        SpawnSpec spec = sh("{ readlink /proc/self/fd/3 /proc/self/fd/0; ls /proc/self/fd; } >'" + seen.string() +
                            "'; while [ ! -e '" + go.string() + "' ]; do sleep 0.01; done");
        spec.in = Stdio::null;
        spec.passed_fd = fd;
        auto child = Subprocess::spawn(spec);
        if (saved >= 0) {
            ::dup2(saved, fd);
            ::close(saved);
        } else {
            ::close(fd);
        }
        ASSERT_TRUE(child.ok()) << child.error();
        EXPECT_TRUE(testing::eventually([&] { return std::filesystem::exists(seen); }));
        EXPECT_TRUE(held()) << "by the child alone";
        testing::write_file(go, "");
        ASSERT_TRUE(child->wait().ok());
        EXPECT_FALSE(held());
        std::istringstream lines(testing::read_file(seen));
        std::string third, first;
        std::getline(lines, third);
        std::getline(lines, first);
        EXPECT_EQ(third, std::filesystem::canonical(locked).string());
        EXPECT_EQ(first, "/dev/null");
        // 0 to 3, and the descriptor ls opens to read the folder.
        std::vector<int> fds;
        for (int n; lines >> n;) fds.push_back(n);
        EXPECT_EQ(std::vector<int>(fds.begin(), fds.begin() + std::min<std::size_t>(fds.size(), 4)),
                  (std::vector<int>{0, 1, 2, 3}));
        EXPECT_LE(fds.size(), 5u) << testing::read_file(seen);
        std::filesystem::remove(seen);
    }
}

// An answer beyond its limit fails the run, whether the tool ends by itself or would
// write forever: the tool is stopped and its group with it.
TEST(Subprocess, CollectedAnswerBeyondItsLimitStopsTheTool) {
    TempDir dir;
    const std::string grandchild = (dir / "grandchild").string();
    struct Case {
        const char* what;
        std::string script;
        bool group;
    };
    const std::vector<Case> cases = {
        {"ends by itself", "head -c 70000 /dev/zero", false},
        {"never ends", "yes", false},
        {"never ends, nor does its child",
         "sh -c 'echo $$ >" + grandchild + ".new; mv " + grandchild + ".new " + grandchild + "; exec yes' & " +
             "until [ -e " + grandchild + " ]; do sleep 0.01; done; exec yes",
         true},
    };
    for (const auto& c : cases) {
        SpawnSpec spec = sh(c.script);
        spec.new_process_group = c.group;
        auto out = run_collect(spec, OutputLimits{.out = 65536});
        ASSERT_FALSE(out.ok()) << c.what;
        EXPECT_EQ(out.error(), "sh의 출력이 한도(64 KiB)를 넘어 실행을 멈췄습니다") << c.what;
    }
    const auto left = static_cast<pid_t>(std::stol(testing::read_file(grandchild)));
    EXPECT_TRUE(testing::eventually([&] { return !alive(left) || zombie(left); }));

    auto fits = run_collect(sh("head -c 65536 /dev/zero"), OutputLimits{.out = 65536});
    ASSERT_TRUE(fits.ok()) << fits.error();
    EXPECT_EQ(fits->out.size(), 65536u);
}

// Messages keep their end, from the start of a line; and an answer within its limit is
// whole next to them. The lines are numbered, so the first one kept tells where the cut
// fell. "in one write" ends on a trim made while reading, with nothing after it: the cut
// it makes must already start on a line.
TEST(Subprocess, CollectedMessagesKeepTheirEnd) {
    TempDir dir;
    std::string lines;
    for (int i = 1; i <= 1000; ++i) lines += std::to_string(100000 + i) + "\n";  // 7 bytes each
    testing::write_file(dir / "lines", lines);
    struct Case {
        const char* what;
        std::string script;
        std::size_t limit;
        int last;
    };
    const std::vector<Case> cases = {
        {"streamed", "seq 1 400000 >&2; echo answer", 100000, 400000},
        {"in one write", "cat " + (dir / "lines").string() + " >&2; echo answer", 3000, 101000},
    };
    for (const auto& c : cases) {
        auto out = run_collect(sh(c.script), OutputLimits{.err = c.limit});
        ASSERT_TRUE(out.ok()) << c.what << ": " << out.error();
        EXPECT_EQ(out->out, "answer\n") << c.what;
        EXPECT_LE(out->err.size(), c.limit) << c.what;
        EXPECT_GT(out->err.size(), c.limit * 9 / 10) << c.what;
        EXPECT_TRUE(out->err.ends_with("\n" + std::to_string(c.last - 1) + "\n" + std::to_string(c.last) + "\n"))
            << c.what;
        const std::string first = out->err.substr(0, out->err.find('\n'));
        EXPECT_EQ(first, std::to_string(c.last - std::count(out->err.begin(), out->err.end(), '\n') + 1)) << c.what;
    }
}

}  // namespace
}  // namespace orvel
