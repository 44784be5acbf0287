#include "media/current_job.hpp"

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "base/text.hpp"
#include "base/tool_run.hpp"

namespace orvel {
namespace {

// A cancel of one registered id: under way until both signals were sent, then done or
// failed. It lets the job that owned the id tell a cancel from any other failure.
struct CancelRecord {
    enum class State { signalling, done, failed };
    std::uint32_t pid = 0;
    State state = State::signalling;
};

struct CurrentJobSlot {
    std::mutex lock;
    bool poisoned = false;
    std::optional<std::uint32_t> pid;
    std::optional<CancelRecord> cancel;
    std::condition_variable cancel_settled;
};

// Created on first use and kept until the process exits.
CurrentJobSlot& current_job_slot() {
    static auto* slot = new CurrentJobSlot;
    return *slot;
}

// Only a hung `kill` could keep a cancel signalling this long.
constexpr auto kCancelSettleLimit = std::chrono::seconds(30);

// Runs `op` under the slot's lock; if it throws, the lock counts as poisoned from then on
// and no `op` runs again. False when the lock is poisoned and `op` was not run.
bool with_slot(const std::function<void(CurrentJobSlot&)>& op) {
    CurrentJobSlot& slot = current_job_slot();
    std::lock_guard hold(slot.lock);
    if (slot.poisoned) return false;
    try {
        op(slot);
    } catch (...) {
        slot.poisoned = true;
        throw;
    }
    return true;
}

// One `kill` run, of the terminate or the kill signal.
Status send_to_group(int signal, std::uint32_t pid) {
    const bool term = signal == SIGTERM;
    SpawnSpec spec;
    spec.program = "kill";
    spec.search_path = true;
    // "--" ends kill's options: procps-ng 4.0 reads a bare "-1234" after the signal as
    // signal flags and signals pid -1 (every process) instead of the group.
    spec.args = {term ? "-TERM" : "-KILL", "--", "-" + std::to_string(pid)};
    auto run = run_tool(std::move(spec));
    if (!run) return err("kill 실행 실패: " + run.error());
    if (run->status->success()) return {};
    const std::string stderr_text = text::lossy_utf8(run->err);
    if (stderr_text.find("No such process") != std::string::npos) return {};
    return err((term ? "취소 실패(TERM): " : "취소 실패(KILL): ") + std::string(text::trim(stderr_text)));
}

}  // namespace

bool with_current_slot(const std::function<void(std::optional<std::uint32_t>&)>& op) {
    return with_slot([&](CurrentJobSlot& slot) { op(slot.pid); });
}

void set_current_pid(std::optional<std::uint32_t> pid) {
    with_slot([&](CurrentJobSlot& slot) {
        slot.pid = pid;
        // A record nobody took (a cancelled ProRes run, say) must not outlive into a new
        // registration that the system may have given the same id.
        if (pid && slot.cancel && slot.cancel->pid != *pid) slot.cancel.reset();
    });
}

std::optional<std::uint32_t> current_pid() {
    std::optional<std::uint32_t> copy;
    with_current_slot([&](std::optional<std::uint32_t>& slot) { copy = slot; });
    return copy;
}

Status terminate_process_tree(std::uint32_t pid) {
    // The whole grace, also for a group that ended at once: the stop cannot see it end.
    return stop_tool([pid](int signal) { return send_to_group(signal, pid); },
                     [](std::chrono::steady_clock::time_point grace_end) { std::this_thread::sleep_until(grace_end); });
}

std::optional<std::uint32_t> begin_cancel() {
    std::optional<std::uint32_t> pid;
    // Read and recorded in one hold: the job either sees the record once its wait is over
    // or has already emptied the slot, and then there is nothing to cancel.
    with_slot([&](CurrentJobSlot& slot) {
        pid = slot.pid;
        if (pid) slot.cancel = CancelRecord{*pid};
    });
    return pid;
}

void end_cancel(std::uint32_t pid, bool stopped) {
    with_slot([&](CurrentJobSlot& slot) {
        if (slot.cancel && slot.cancel->pid == pid) {
            slot.cancel->state = stopped ? CancelRecord::State::done : CancelRecord::State::failed;
        }
        // A job started during the pause has registered its own process: keep that one.
        if (stopped && slot.pid == pid) slot.pid.reset();
    });
    current_job_slot().cancel_settled.notify_all();
}

const RunRegistration& current_job_registration() {
    static const RunRegistration registration{[](pid_t pid) { set_current_pid(static_cast<std::uint32_t>(pid)); },
                                              [](pid_t pid) {
                                                  set_current_pid(std::nullopt);
                                                  return take_confirmed_cancel(static_cast<std::uint32_t>(pid));
                                              }};
    return registration;
}

bool take_confirmed_cancel(std::uint32_t pid) {
    CurrentJobSlot& slot = current_job_slot();
    std::unique_lock hold(slot.lock);
    if (slot.poisoned || !slot.cancel || slot.cancel->pid != pid) return false;
    slot.cancel_settled.wait_for(hold, kCancelSettleLimit, [&] {
        return !slot.cancel || slot.cancel->pid != pid || slot.cancel->state != CancelRecord::State::signalling;
    });
    const bool confirmed = slot.cancel && slot.cancel->pid == pid && slot.cancel->state == CancelRecord::State::done;
    if (slot.cancel && slot.cancel->pid == pid) slot.cancel.reset();
    return confirmed;
}

}  // namespace orvel
