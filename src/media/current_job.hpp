#pragma once
// The process-wide slot of the one tool process a running job has made cancellable, and
// the stop of that process's group. Every holder of the slot's lock only copies values in
// or out; one that throws poisons the lock, and from then on every write is skipped and
// every read is empty.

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

// The first step of `cancel_download`: the registered id, or nothing when none is
// registered; a registered id is marked as being cancelled in the same hold.
std::optional<std::uint32_t> begin_cancel();
// The last step, once the stop of `pid` is over: marks the cancel done (or failed) for
// take_confirmed_cancel, and when `stopped`, empties the slot only if it still holds `pid`.
void end_cancel(std::uint32_t pid, bool stopped);

// The registration of a run of a job in the slot: set right after the tool starts;
// emptied once the run is over, answering take_confirmed_cancel.
const RunRegistration& current_job_registration();

// For a job whose registered process `pid` has ended: whether `cancel_download` stopped
// it. When a cancel of `pid` is still signalling, waits until both signals were sent, so
// that no process of the group is left running. Answers once: the record is then gone.
bool take_confirmed_cancel(std::uint32_t pid);

// Runs `op` under the slot's lock with the slot's value, by the poisoning rule above;
// false when the lock is poisoned and `op` was not run. The jobs and the cancel go through
// the calls above; this one lets a test hold the slot, or make a holder fail.
bool with_current_slot(const std::function<void(std::optional<std::uint32_t>& slot)>& op);

}  // namespace orvel
