#include "media/limited_run.hpp"

#include <signal.h>

#include <thread>

#include "media/current_job.hpp"

namespace orvel {

void stop_tool(Subprocess& child) {
    if (!terminate_process_tree(static_cast<std::uint32_t>(child.pid()))) ::kill(child.pid(), SIGKILL);
    // Reaping is all that is left to do; a failed wait leaves nothing to collect either.
    (void)child.wait();
}

Result<LimitedOutput> run_collect_within(SpawnSpec spec, std::chrono::milliseconds limit, OutputLimits output) {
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
    if (status && !*status) stop_tool(*child);
    drain.join();
    if (!status) return std::move(status).take_error();
    if (!within) return err(output_limit_text(spec.program, output.out));
    result.status = *status;
    return result;
}

}  // namespace orvel
