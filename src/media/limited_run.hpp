#pragma once
// Tool runs under a time limit. When the limit passes, the tool's whole process group is
// stopped before anything waits on its output, so no reader is left hanging on a pipe
// that a forgotten child still holds open.

#include <chrono>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "base/subprocess.hpp"

namespace orvel {

// Stops a running tool: its process group through terminate_process_tree, or the
// process alone when that fails; then reaps it.
void stop_tool(Subprocess& child);

struct LimitedOutput {
    std::optional<ExitStatus> status;  // nullopt: the limit passed and the tool was stopped
    std::string out;
    std::string err;
};

// Runs the tool with both streams collected as run_collect does, for at most `limit`.
// Fails with the system's message alone when the tool cannot be started or waited for,
// and with output_limit_text when its standard output goes beyond `output`.
Result<LimitedOutput> run_collect_within(SpawnSpec spec, std::chrono::milliseconds limit, OutputLimits output = {});

}  // namespace orvel
