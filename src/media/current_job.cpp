#include "media/current_job.hpp"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "base/subprocess.hpp"
#include "base/text.hpp"

namespace orvel {
namespace {

struct CurrentJobSlot {
    std::mutex lock;
    bool poisoned = false;
    std::optional<std::uint32_t> pid;
};

// Created on first use and kept until the process exits.
CurrentJobSlot& current_dl_pid() {
    static auto* slot = new CurrentJobSlot;
    return *slot;
}

constexpr auto kTermToKillPause = std::chrono::milliseconds(800);

// One `kill` run; `signal` is "-TERM" or "-KILL".
Status send_to_group(std::string_view signal, std::string_view failure_prefix, std::uint32_t pid) {
    SpawnSpec spec;
    spec.program = "kill";
    spec.search_path = true;
    // "--" ends kill's options: procps-ng 4.0 reads a bare "-1234" after the signal as
    // signal flags and signals pid -1 (every process) instead of the group.
    spec.args = {std::string(signal), "--", "-" + std::to_string(pid)};
    auto run = run_collect(std::move(spec));
    if (!run) return err("kill 실행 실패: " + run.error());
    if (run->status.success()) return {};
    const std::string stderr_text = text::lossy_utf8(run->err);
    if (stderr_text.find("No such process") != std::string::npos) return {};
    return err(std::string(failure_prefix) + std::string(text::trim(stderr_text)));
}

}  // namespace

bool with_current_slot(const std::function<void(std::optional<std::uint32_t>&)>& op) {
    CurrentJobSlot& slot = current_dl_pid();
    std::lock_guard hold(slot.lock);
    if (slot.poisoned) return false;
    try {
        op(slot.pid);
    } catch (...) {
        slot.poisoned = true;
        throw;
    }
    return true;
}

void set_current_pid(std::optional<std::uint32_t> pid) {
    with_current_slot([&](std::optional<std::uint32_t>& slot) { slot = pid; });
}

std::optional<std::uint32_t> current_pid() {
    std::optional<std::uint32_t> copy;
    with_current_slot([&](std::optional<std::uint32_t>& slot) { copy = slot; });
    return copy;
}

Status terminate_process_tree(std::uint32_t pid) {
    if (auto term = send_to_group("-TERM", "취소 실패(TERM): ", pid); !term) return term;
    std::this_thread::sleep_for(kTermToKillPause);
    return send_to_group("-KILL", "취소 실패(KILL): ", pid);
}

Result<bool> cancel_download() {
    const auto pid = current_pid();
    if (!pid) return false;
    if (auto stopped = terminate_process_tree(*pid); !stopped) return std::move(stopped).take_error();
    // A job started during the pause has registered its own process: keep that one.
    with_current_slot([&](std::optional<std::uint32_t>& slot) {
        if (slot == pid) slot.reset();
    });
    return true;
}

}  // namespace orvel
