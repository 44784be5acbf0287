#pragma once

#include <functional>

namespace orvel::shell {

struct Shell;

// Starts the desktop application and runs its main loop; returns the process's exit code:
// 0 after a quit, 101 after a failed start (with a message on standard error).
// `before_load` (benchmarks only) sees the shell once its web view exists.
int run(std::function<void(Shell&)> before_load = {});

}  // namespace orvel::shell
