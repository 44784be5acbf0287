#pragma once
// The one way a job runs a tool, and the one way a tool is stopped.
//
// A run ends with the tool's whole process group: when the tool's own process has ended,
// whatever it left in its group is stopped before its output is waited on, so that a
// forgotten child holding a pipe open never keeps the call waiting; past the run's limit
// the tool is stopped the same way. A run registered for a cancel stays registered until
// its output has ended, so a cancel at any moment of it reaches it.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/line_reader.hpp"
#include "base/pipe_drain.hpp"
#include "base/result.hpp"
#include "base/subprocess.hpp"

namespace orvel {

// How long a stopped tool gets between the terminate and the kill signal.
inline constexpr std::chrono::milliseconds kStopGrace{800};

// Stops a tool: the terminate signal through `send`, then `settle` until the grace has
// passed (it may return earlier, once the tool has ended), then the kill signal. A signal
// that `send` cannot deliver ends the stop with its text, and no kill signal follows.
Status stop_tool(const std::function<Status(int signal)>& send,
                 const std::function<void(std::chrono::steady_clock::time_point grace_end)>& settle);

// Where a run is registered for a cancel (the current-job slot).
struct RunRegistration {
    std::function<void(pid_t pid)> hold;
    // Once the run is over: empties the registration and tells whether a cancel stopped it.
    std::function<bool(pid_t pid)> release;
};

struct ToolRun {
    // None: the run takes as long as the tool does.
    std::optional<std::chrono::milliseconds> limit{};
    // Registered from its start until its output has ended; none: not cancellable.
    const RunRegistration* registration = nullptr;
    // When set, the stream goes line by line to it; otherwise it is collected within `collect`.
    LineHandler out_lines{};
    LineHandler err_lines{};
    OutputLimits collect{};
};

struct ToolOutcome {
    std::optional<ExitStatus> status;  // nullopt: the limit passed and the tool was stopped
    bool cancelled = false;            // a cancel stopped the registered run
    std::string out;                   // the collected streams
    std::string err;
};

// Runs the tool (its streams piped) as `how` says. Fails with the system's message alone
// when it cannot be started or waited for, and with output_limit_text when collected
// standard output goes beyond its limit.
Result<ToolOutcome> run_tool(SpawnSpec spec, const ToolRun& how = {});

// The text of a run that `limit` cut short: "{what} 실행이 {n}초 안에 끝나지 않아 중지했습니다".
std::string over_limit_text(std::string_view what, std::chrono::milliseconds limit);

}  // namespace orvel
