#pragma once
// The process-wide slot of the one tool process a running job has made cancellable, and
// the cancel that stops that process's group.

#include <cstdint>
#include <functional>
#include <optional>

#include "base/result.hpp"
#include "base/tool_run.hpp"

namespace orvel {

// Stores `pid` (or empties the slot). Skipped when the slot's lock is poisoned.
void set_current_pid(std::optional<std::uint32_t> pid);
// The registered id; empty when none is registered or the lock is poisoned.
std::optional<std::uint32_t> current_pid();

// Terminate signal to the process group `pid`, the stop's grace, kill signal, through the
// system tool `kill`. A group that is already gone counts as stopped.
Status terminate_process_tree(std::uint32_t pid);

// The `cancel_download` command: false when nothing was registered; true once the
// registered group got both signals. Clears the slot only if it still holds the stopped id.
Result<bool> cancel_download();

// The registration of a run of a job in the slot: set right after the tool starts;
// emptied once the run is over, answering take_confirmed_cancel.
const RunRegistration& current_job_registration();

// For a job whose registered process `pid` has ended: whether `cancel_download` stopped
// it. When a cancel of `pid` is still signalling, waits until both signals were sent, so
// that no process of the group is left running. Answers once: the record is then gone.
bool take_confirmed_cancel(std::uint32_t pid);

// The one place the slot's lock is taken. `op` runs under the lock with the slot's value;
// if it throws, the lock counts as poisoned from then on and `op` is never run again.
// Returns false when the lock is poisoned and `op` was not run.
bool with_current_slot(const std::function<void(std::optional<std::uint32_t>& slot)>& op);

}  // namespace orvel
