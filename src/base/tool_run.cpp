#include "base/tool_run.hpp"

#include <signal.h>

namespace orvel {

using Clock = std::chrono::steady_clock;

Status stop_tool(const std::function<Status(int signal)>& send,
                 const std::function<void(Clock::time_point grace_end)>& settle) {
    if (auto term = send(SIGTERM); !term) return term;
    settle(Clock::now() + kStopGrace);
    return send(SIGKILL);
}

Result<ToolOutcome> run_tool(SpawnSpec spec, const ToolRun& how) {
    spec.out = Stdio::pipe;
    spec.err = Stdio::pipe;
    auto child = Subprocess::spawn(spec);
    if (!child) return std::move(child).take_error();
    std::optional<Clock::time_point> deadline;
    if (how.limit) deadline = Clock::now() + *how.limit;
    const pid_t pid = child->pid();
    if (how.registration) how.registration->hold(pid);
    // The drain's thread is joined before the child is reaped, so its stop at an overflow
    // never reaches a process that took the id over.
    DrainSinks sinks{.out_lines = how.out_lines, .err_lines = how.err_lines, .limits = how.collect};
    sinks.on_overflow = [&child] { child->kill_now(); };
    PipeDrain drain(child->take_stdout(), child->take_stderr(), std::move(sinks));
    auto release = [&] { return how.registration && how.registration->release(pid); };

    auto exited = child->await_exit(deadline);
    if (!exited) {
        // The status is lost (SIGCHLD ignored): the tool is gone and its id may name another
        // process already, so nothing is signalled; its output gets the grace to end.
        drain.ended_by(Clock::now() + kStopGrace);
        drain.finish();
        release();
        return std::move(exited).take_error();
    }
    const bool over_limit = !*exited;
    // What is left of the group (all of it past the limit) is stopped before the output is
    // waited on. The tool is still unreaped, so its group's id cannot have been reused.
    (void)stop_tool(
        [&](int signal) {
            child->signal(signal);
            return Status{};
        },
        [&](Clock::time_point grace_end) {
            const auto ended = child->await_exit(grace_end);
            if (ended && *ended) drain.ended_by(grace_end);
        });
    // Whatever holds the pipes now is beyond the stop's reach (a child of a tool that leads
    // no group of its own, say): its output is not waited for past one more grace.
    drain.ended_by(Clock::now() + kStopGrace);
    drain.finish();

    ToolOutcome outcome;
    // Released before the reaping: a cancel that read the id meanwhile signals this group.
    outcome.cancelled = release();
    auto status = child->wait();
    if (!status) return std::move(status).take_error();
    if (drain.overflowed()) return err(output_limit_text(spec.program, how.collect.out));
    if (!over_limit) outcome.status = *status;
    outcome.out = std::move(drain.out());
    outcome.err = std::move(drain.err());
    return outcome;
}

std::string over_limit_text(std::string_view what, std::chrono::milliseconds limit) {
    // Rounded up, so that a limit below a second never reads as none.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(limit).count();
    return std::string(what) + " 실행이 " + std::to_string(seconds) + "초 안에 끝나지 않아 중지했습니다";
}

}  // namespace orvel
