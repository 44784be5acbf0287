#include "media/limited_run.hpp"

#include <signal.h>

#include "media/current_job.hpp"

namespace orvel {

void stop_tool(Subprocess& child) {
    if (!terminate_process_tree(static_cast<std::uint32_t>(child.pid()))) ::kill(child.pid(), SIGKILL);
    // Reaping is all that is left to do; a failed wait leaves nothing to collect either.
    (void)child.wait();
}

Result<LimitedOutput> run_collect_within(SpawnSpec spec, std::chrono::milliseconds limit, OutputLimits output) {
    return run_collect_within(std::move(spec), limit, StopFn(stop_tool), output);
}

}  // namespace orvel
