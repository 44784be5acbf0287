#pragma once

namespace orvel::shell {

// Starts the desktop application and runs its main loop; returns the process's exit code:
// 0 after a quit, 101 after a failed start (with a message on standard error).
int run();

}  // namespace orvel::shell
