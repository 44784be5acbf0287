#include "media/current_job.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <thread>

#include "base/subprocess.hpp"
#include "base/tool_run.hpp"
#include "media/cancel_download.hpp"
#include "support/eventually.hpp"
#include "support/processes.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// A stand-in `kill` on PATH that signals nothing and answers as scripted.
class FakeKill : public ::testing::Test {
protected:
    void SetUp() override { set_current_pid(std::nullopt); }
    void TearDown() override { set_current_pid(std::nullopt); }
    void answer(const std::string& signal, int exit_code, const std::string& stderr_text) {
        testing::write_file(dir / (signal + ".exit"), std::to_string(exit_code));
        testing::write_file(dir / (signal + ".stderr"), stderr_text);
    }
    std::string calls() const { return testing::read_file(dir / "calls"); }

    TempDir dir;
    testing::ScopedEnv path{"PATH", testing::path_with(ORVEL_FIXTURES "/kill")};
    testing::ScopedEnv kill_dir{"FAKE_KILL_DIR", dir.path().string()};
};

TEST_F(FakeKill, EmptySlotReturnsFalseWithoutRunningKill) {
    auto r = cancel_download();
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(*r);
    EXPECT_FALSE(std::filesystem::exists(dir / "calls"));
}

TEST_F(FakeKill, SignalsTheGroupTermThenKill) {
    set_current_pid(4242);
    const auto start = std::chrono::steady_clock::now();
    auto r = cancel_download();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(*r);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 800ms);
    EXPECT_EQ(calls(), "-TERM -- -4242\n-KILL -- -4242\n");
    EXPECT_EQ(current_pid(), std::nullopt);
}

TEST_F(FakeKill, KillAnswers) {
    struct Case {
        int term_exit;
        const char* term_err;
        int kill_exit;
        const char* kill_err;
        const char* error;  // nullptr: success
        const char* calls;
    } cases[] = {
        {1, "kill: (-7): No such process\n", 1, "kill: (-7): No such process\n", nullptr,
         "-TERM -- -7\n-KILL -- -7\n"},
        {0, "noise", 1, "x No such process y", nullptr, "-TERM -- -7\n-KILL -- -7\n"},
        {1, "", 0, "", "취소 실패(TERM): ", "-TERM -- -7\n"},
        {1, "  kill: (-7): Operation not permitted\n", 0, "", "취소 실패(TERM): kill: (-7): Operation not permitted",
         "-TERM -- -7\n"},
        {1, "kill: (-7): no such process\n", 0, "", "취소 실패(TERM): kill: (-7): no such process", "-TERM -- -7\n"},
        {0, "", 1, "denied \xff\n", "취소 실패(KILL): denied \xef\xbf\xbd", "-TERM -- -7\n-KILL -- -7\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calls);
        std::filesystem::remove(dir / "calls");
        answer("TERM", c.term_exit, c.term_err);
        answer("KILL", c.kill_exit, c.kill_err);
        set_current_pid(7);
        auto r = cancel_download();
        if (c.error) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), c.error);
            EXPECT_EQ(current_pid(), 7u);  // kept for a later try
        } else {
            ASSERT_TRUE(r.ok()) << r.error();
            EXPECT_TRUE(*r);
            EXPECT_EQ(current_pid(), std::nullopt);
        }
        EXPECT_EQ(calls(), c.calls);
    }
}

TEST_F(FakeKill, KillThatCannotStart) {
    testing::ScopedEnv no_path("PATH", (dir / "empty").string());
    set_current_pid(9);
    auto r = cancel_download();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "kill 실행 실패: No such file or directory (os error 2)");
    EXPECT_EQ(current_pid(), 9u);
    EXPECT_EQ(terminate_process_tree(9).error(), r.error());
}

TEST_F(FakeKill, RegistrationDuringThePauseSurvives) {
    set_current_pid(100);
    // The next job registers while the cancel is still under way: past the pause, before
    // the KILL has answered.
    testing::write_file(dir / "KILL.hold", "");
    std::thread next_job([this] {
        testing::eventually([this] { return calls().find("-KILL") != std::string::npos; });
        set_current_pid(200);
        std::filesystem::remove(dir / "KILL.hold");
    });
    auto r = cancel_download();
    next_job.join();
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(*r);
    EXPECT_EQ(current_pid(), 200u);
    EXPECT_EQ(calls(), "-TERM -- -100\n-KILL -- -100\n");
}

TEST_F(FakeKill, TwoCancelsAtOnceBothSucceed) {
    set_current_pid(55);
    Result<bool> a = false, b = false;
    std::thread other([&] { a = cancel_download(); });
    b = cancel_download();
    other.join();
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_TRUE(*a && *b);
    EXPECT_EQ(current_pid(), std::nullopt);
}

// The job whose process ended asks whether a cancel stopped it, once.
TEST_F(FakeKill, TheJobLearnsOfItsCancel) {
    EXPECT_FALSE(take_confirmed_cancel(61));  // never cancelled
    set_current_pid(61);
    ASSERT_TRUE(cancel_download().ok());
    EXPECT_FALSE(take_confirmed_cancel(62));
    EXPECT_TRUE(take_confirmed_cancel(61));
    EXPECT_FALSE(take_confirmed_cancel(61));

    answer("TERM", 1, "kill: (-63): Operation not permitted\n");
    set_current_pid(63);
    EXPECT_FALSE(cancel_download().ok());
    EXPECT_FALSE(take_confirmed_cancel(63));  // the cancel did not stop it

    // A record nobody took does not carry over to a new registration.
    answer("TERM", 0, "");
    set_current_pid(64);
    ASSERT_TRUE(cancel_download().ok());
    set_current_pid(65);
    set_current_pid(std::nullopt);
    EXPECT_FALSE(take_confirmed_cancel(64));
}

// A job whose process ended on the terminate signal learns of the cancel only once the
// kill signal has gone to the rest of its group too.
TEST_F(FakeKill, TheJobWaitsForTheCancelToFinish) {
    set_current_pid(66);
    Result<bool> cancelled = false;
    std::thread cancel([&] { cancelled = cancel_download(); });
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!std::filesystem::exists(dir / "calls") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    set_current_pid(std::nullopt);  // the job's wait has returned
    EXPECT_TRUE(take_confirmed_cancel(66));
    EXPECT_EQ(calls(), "-TERM -- -66\n-KILL -- -66\n");
    cancel.join();
    ASSERT_TRUE(cancelled.ok());
    EXPECT_TRUE(*cancelled);
}

TEST(CurrentJobSlot, PoisonedLockReadsEmptyAndSkipsWrites) {
    // Poisoning lasts for the process, so it happens in a child of the test.
    EXPECT_EXIT(
        {
            set_current_pid(31);
            try {
                with_current_slot([](std::optional<std::uint32_t>&) { throw std::runtime_error("holder failed"); });
            } catch (const std::runtime_error&) {
            }
            set_current_pid(32);
            const bool read_empty = !current_pid().has_value();
            auto cancel = cancel_download();
            const bool ran = with_current_slot([](std::optional<std::uint32_t>&) {});
            std::exit(read_empty && cancel.ok() && !*cancel && !ran ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The real `kill` against a process group whose leader ignores the terminate signal.
TEST(CancelDownload, StopsAGroupThatIgnoresTerm) {
    set_current_pid(std::nullopt);
    TempDir dir;
    const auto tool = dir / "holder";
    std::filesystem::create_symlink(ORVEL_FIXTURES "/tools/fake-tool", tool);
    testing::write_file(dir / "holder.hold", "");
    SpawnSpec spec;
    spec.program = tool;
    spec.new_process_group = true;
    spec.err = Stdio::pipe;
    auto child = Subprocess::spawn(spec);
    ASSERT_TRUE(child.ok());
    // Wait until the trap is set, so TERM really is ignored.
    char buf[8];
    ASSERT_GT(read(child->take_stderr(), buf, sizeof buf), 0);
    set_current_pid(static_cast<std::uint32_t>(child->pid()));

    const auto start = std::chrono::steady_clock::now();
    auto r = cancel_download();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(*r);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 800ms);
    const auto status = child->wait_for(testing::kHangLimit);
    ASSERT_TRUE(status.ok()) << status.error();
    ASSERT_TRUE(status->has_value());
    EXPECT_EQ((*status)->signal, SIGKILL);
    EXPECT_EQ(current_pid(), std::nullopt);
    // The group is gone: its sleeping grandchild was killed with it (and reaped by init).
    EXPECT_TRUE(testing::eventually([&] { return ::kill(-child->pid(), 0) != 0; }));

    // A registration left behind after its group ended still counts as stopped.
    set_current_pid(static_cast<std::uint32_t>(child->pid()));
    r = cancel_download();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(*r);
    EXPECT_EQ(current_pid(), std::nullopt);
}

// A tool that notes the terminate signal and carries on, stopped by a cancel or at its
// limit. The kill must leave it the grace: it still notes, a fifth of a second after the
// signal, that it runs, and the stop takes 800 ms at least. And it must follow soon: the tool
// is gone within 4 s of the stop, the grace and some three seconds for a busy machine.
TEST(StopGrace, TheKillFollowsTheTerminateSignalAfterTheGraceAndSoon) {
    const std::string deaf = R"(trap 'echo term >>"$M"; sleep 0.2; echo still running >>"$M"' TERM
echo $$ >>"$P"; echo ready >>"$M"
n=0; while [ $n -lt 60 ]; do sleep 1; n=$((n + 1)); done)";
    const struct {
        const char* how;
        bool cancelled;
        std::optional<std::chrono::milliseconds> limit;
    } cases[] = {{"cancelled", true, std::nullopt}, {"at its limit", false, 1s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        set_current_pid(std::nullopt);
        TempDir dir;
        SpawnSpec spec;
        spec.program = "/bin/sh";
        spec.args = {"-c", deaf};
        spec.env_overlay = {{"M", (dir / "notes").string()}, {"P", (dir / "pids").string()}};
        spec.new_process_group = true;
        const ToolRun how{.limit = c.limit, .registration = c.cancelled ? &current_job_registration() : nullptr};
        const auto started = std::chrono::steady_clock::now();
        auto run = std::async(std::launch::async, [&] { return run_tool(spec, how); });
        auto stop = started + c.limit.value_or(0ms);
        if (c.cancelled) {
            ASSERT_TRUE(testing::eventually(
                [&] { return current_pid() && testing::read_file(dir / "notes").starts_with("ready"); }));
            stop = std::chrono::steady_clock::now();
            auto cancelled = cancel_download();
            ASSERT_TRUE(cancelled.ok()) << cancelled.error();
            EXPECT_TRUE(*cancelled);
        }
        const auto outcome = run.get();
        const auto took = std::chrono::steady_clock::now() - stop;
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_EQ(outcome->cancelled, c.cancelled);
        EXPECT_EQ(outcome->status.has_value(), c.cancelled);
        EXPECT_EQ(testing::read_file(dir / "notes"), "ready\nterm\nstill running\n");
        EXPECT_GE(took, 800ms);
        EXPECT_LT(took, 4s);
        const auto pids = testing::pids_in(dir / "pids");
        ASSERT_EQ(pids.size(), 1u);
        EXPECT_FALSE(testing::group_running(pids.front()));
        EXPECT_EQ(current_pid(), std::nullopt);
    }
}

}  // namespace
}  // namespace orvel
