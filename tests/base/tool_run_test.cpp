// The one way a tool is run and stopped, against shell stand-ins that leave children
// holding their output, ignore the terminate signal or never end. Each stand-in writes the
// ids of its processes to $P, one a line, so that the test can tell what still runs.

#include "base/tool_run.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "support/processes.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// Far more than a busy machine adds to a run; far less than the ten minutes a stand-in
// would otherwise keep its output open.
constexpr auto kFewSeconds = 20s;

struct StandIn {
    TempDir dir;
    std::filesystem::path pids() const { return dir / "pids"; }
    SpawnSpec spec(const std::string& script, bool own_group = true) const {
        SpawnSpec s;
        s.program = "/bin/sh";
        s.args = {"-c", script};
        s.env_overlay = {{"P", pids().string()}};
        s.new_process_group = own_group;
        return s;
    }
    // Runs it as `how` says, failing the test when it takes longer than `bound`.
    Result<ToolOutcome> run(const std::string& script, const ToolRun& how, std::chrono::seconds bound,
                            bool own_group = true) const {
        return testing::answered_within(
            bound, [&] { return run_tool(spec(script, own_group), how); },
            [this] { testing::kill_all(testing::pids_in(pids())); });
    }
};

TEST(ToolRun, EndsWithWhateverTheToolLeftInItsGroup) {
    const std::string child_holds = "echo $$ >>$P; (exec sleep 600) & echo $! >>$P; echo answer";
    const std::string deaf_child_holds = "echo $$ >>$P; (trap '' TERM; exec sleep 600) & echo $! >>$P; echo answer";
    const std::string never_ends = "echo $$ >>$P; (exec sleep 600) & echo $! >>$P; echo answer; exec sleep 600";
    const std::string deaf_never_ends = "trap '' TERM; echo $$ >>$P; echo answer; while :; do sleep 1; done";
    const struct {
        const char* what;
        std::string script;
        std::optional<std::chrono::milliseconds> limit;
        bool by_lines;
        bool ends;  // the tool's own process ends by itself
    } cases[] = {
        {"a child holds the output", child_holds, std::nullopt, false, true},
        {"a child that ignores TERM holds the output", deaf_child_holds, std::nullopt, false, true},
        {"the same, read line by line", deaf_child_holds, std::nullopt, true, true},
        {"a child holds the output of a run with a limit", child_holds, 30s, false, true},
        {"never ends", never_ends, 1s, false, false},
        {"ignores TERM and never ends", deaf_never_ends, 1s, false, false},
        {"the same, read line by line", deaf_never_ends, 1s, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StandIn tool;
        std::vector<std::string> lines;
        ToolRun how{.limit = c.limit};
        if (c.by_lines) how.out_lines = [&](std::string_view line) { lines.emplace_back(line); };
        // A tool that ends by itself answers once its leftovers had their grace; one that
        // does not, once its limit and the grace have passed.
        const auto bound =
            std::chrono::ceil<std::chrono::seconds>((c.ends ? 0ms : *c.limit) + kStopGrace + kFewSeconds);
        auto run = tool.run(c.script, how, bound);
        ASSERT_TRUE(run.ok()) << run.error();
        EXPECT_EQ(run->status.has_value(), c.ends);
        if (c.ends) {
            EXPECT_EQ(run->status->code, 0);
        }
        if (c.by_lines) {
            EXPECT_EQ(lines, std::vector<std::string>{"answer"});
        } else {
            EXPECT_EQ(run->out, "answer\n");
        }
        const auto pids = testing::pids_in(tool.pids());
        ASSERT_FALSE(pids.empty());
        EXPECT_EQ(testing::still_running(pids), std::vector<pid_t>{});
        EXPECT_FALSE(testing::group_running(pids.front()));
        testing::kill_all(pids);
    }
}

// A system tool runs in the application's own group, where nothing can be stopped as a
// group: a child it leaves holding its output keeps running, but the call answers.
TEST(ToolRun, ToolInTheApplicationsGroupAnswersThoughItsChildHoldsTheOutput) {
    StandIn tool;
    auto run = tool.run("(exec sleep 600) & echo $! >>$P; echo answer", {.limit = 30s},
                        std::chrono::ceil<std::chrono::seconds>(kStopGrace + kFewSeconds), false);
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(run->status);
    EXPECT_EQ(run->out, "answer\n");
    testing::kill_all(testing::pids_in(tool.pids()));
}

// The registration lasts until the output has ended, not only until the tool's own process
// has: a cancel in between must still find the run.
TEST(ToolRun, StaysRegisteredUntilItsOutputHasEnded) {
    std::mutex lock;
    std::vector<std::string> log;
    auto note = [&](std::string what) {
        std::lock_guard hold(lock);
        log.push_back(std::move(what));
    };
    pid_t leader = 0;
    const RunRegistration registration{[&](pid_t pid) {
                                           leader = pid;
                                           note("hold");
                                       },
                                       [&](pid_t pid) {
                                           note(pid == leader ? "release" : "release of another id");
                                           return true;
                                       }};
    ToolRun how{.registration = &registration};
    // The line is handled only once the tool's own process has ended.
    how.out_lines = [&](std::string_view line) {
        testing::eventually([&] { return !testing::running(leader); });
        note(std::string(line));
    };
    StandIn tool;
    auto run = tool.run("echo last words", how, std::chrono::ceil<std::chrono::seconds>(kStopGrace + kFewSeconds));
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_TRUE(run->cancelled);
    EXPECT_EQ(log, (std::vector<std::string>{"hold", "last words", "release"}));

    // A tool that cannot start is never registered.
    log.clear();
    SpawnSpec missing;
    missing.program = tool.dir / "missing";
    EXPECT_EQ(run_tool(missing, how).error(), "No such file or directory (os error 2)");
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace orvel
