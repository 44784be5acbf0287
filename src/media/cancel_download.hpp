#pragma once
// The `cancel_download` command: stops the process group registered in the current-job slot.

#include "base/result.hpp"

namespace orvel {

// False when nothing was registered; true once the registered group got both signals (or
// was already gone). Clears the slot only if it still holds the stopped id.
Result<bool> cancel_download();

}  // namespace orvel
