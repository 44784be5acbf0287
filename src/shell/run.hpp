#pragma once

#include <functional>
#include <string>

namespace orvel::shell {

struct Shell;

// What only the end-to-end test build changes; the product runs with the defaults.
struct RunOptions {
    bool automation = false;        // a WebDriver session may drive the main web view
    std::string settings_override;  // JSON object laid over the built-in settings, when not empty
};

// Starts the desktop application and runs its main loop; returns the process's exit code:
// 0 after a quit, 101 after a failed start (with a message on standard error).
// `before_load` (benchmarks only) sees the shell once its web view exists.
int run(std::function<void(Shell&)> before_load = {}, const RunOptions& options = {});

}  // namespace orvel::shell
