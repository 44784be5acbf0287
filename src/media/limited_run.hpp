#pragma once
// Media tool runs under a time limit, stopped through terminate_process_tree when it
// passes (see base/limited_run.hpp).

#include <chrono>

#include "base/limited_run.hpp"

namespace orvel {

// Stops a running tool: its process group through terminate_process_tree, or the
// process alone when that fails; then reaps it.
void stop_tool(Subprocess& child);

// Runs the tool with both streams collected as run_collect does, for at most `limit`,
// then stop_tool. Fails with the system's message alone when the tool cannot be started
// or waited for, and with output_limit_text when its standard output goes beyond `output`.
Result<LimitedOutput> run_collect_within(SpawnSpec spec, std::chrono::milliseconds limit, OutputLimits output = {});

}  // namespace orvel
