#include "base/limited_run.hpp"

#include <signal.h>

#include <thread>

namespace orvel {

void stop_child(Subprocess& child, std::chrono::milliseconds grace) {
    if (!child.signal_group(SIGTERM)) ::kill(child.pid(), SIGTERM);
    auto ended = child.wait_for(grace);
    if (ended && *ended) return;
    child.kill_now();
    // Reaping is all that is left to do; a failed wait leaves nothing to collect either.
    (void)child.wait();
}

Result<LimitedOutput> run_collect_within(SpawnSpec spec, std::chrono::milliseconds limit, const StopFn& stop,
                                         OutputLimits output) {
    spec.out = Stdio::pipe;
    spec.err = Stdio::pipe;
    auto child = Subprocess::spawn(spec);
    if (!child) return std::move(child).take_error();
    LimitedOutput result;
    bool within = true;
    std::thread drain([&, out = child->take_stdout(), er = child->take_stderr()] {
        within = drain_pipes(out, er, result.out, result.err, output, [&child] { child->kill_now(); });
    });
    auto status = child->wait_for(limit);
    if (status && !*status) stop(*child);
    drain.join();
    if (!status) return std::move(status).take_error();
    if (!within) return err(output_limit_text(spec.program, output.out));
    result.status = *status;
    return result;
}

std::string over_limit_text(std::string_view what, std::chrono::milliseconds limit) {
    // Rounded up, so that a limit below a second never reads as none.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(limit).count();
    return std::string(what) + " 실행이 " + std::to_string(seconds) + "초 안에 끝나지 않아 중지했습니다";
}

}  // namespace orvel
