#pragma once
// Tool runs under a time limit. When the limit passes, the tool is stopped before anything
// waits on its output, so no reader is left hanging on a pipe that a forgotten child of
// the tool still holds open.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "base/subprocess.hpp"

namespace orvel {

// How long a stopped tool gets between the terminate and the kill signal.
inline constexpr std::chrono::milliseconds kStopGrace{800};

// Terminate signal to the child's process group (to the child alone when it leads none),
// up to `grace` for it to end, then the kill signal; reaps it.
void stop_child(Subprocess& child, std::chrono::milliseconds grace = kStopGrace);

struct LimitedOutput {
    std::optional<ExitStatus> status;  // nullopt: the limit passed and the tool was stopped
    std::string out;
    std::string err;
};

// Stops a tool whose limit passed and reaps it.
using StopFn = std::function<void(Subprocess& child)>;

// Runs the tool with both streams collected as run_collect does, for at most `limit`,
// then `stop`s it. Fails with the system's message alone when the tool cannot be started
// or waited for, and with output_limit_text when its standard output goes beyond `output`.
Result<LimitedOutput> run_collect_within(SpawnSpec spec, std::chrono::milliseconds limit, const StopFn& stop,
                                         OutputLimits output = {});

// The text of a run that `limit` cut short: "{what} 실행이 {n}초 안에 끝나지 않아 중지했습니다".
std::string over_limit_text(std::string_view what, std::chrono::milliseconds limit);

}  // namespace orvel
