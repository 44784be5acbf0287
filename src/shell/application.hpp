#pragma once
// The platform's application object under the configuration's identifier: one copy of the
// program per user session.

#include "base/result.hpp"
#include "shell/shell.hpp"

namespace orvel::shell {

enum class Claim { first_copy, handed_over };

// Registers the application on the session bus. The first copy keeps running; a later one
// asks it to activate and should then end with 0. Without a session bus every copy runs on
// its own.
Result<Claim> claim_application(Shell& shell);

}  // namespace orvel::shell
