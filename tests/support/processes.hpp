#pragma once
// Whether the processes a stand-in tool left behind still run, and a bound on how long a
// call may take that fails the test, rather than hanging it, when the call does not end.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "support/eventually.hpp"

namespace orvel::testing {

struct ProcState {
    char state = 0;  // 0: no such process
    pid_t ppid = 0;
    pid_t pgrp = 0;
};

// From /proc: pid (comm) state ppid pgrp ...; comm may hold spaces, so read after ')'.
inline ProcState proc_state(const std::filesystem::path& proc_dir) {
    std::ifstream stat(proc_dir / "stat");
    std::string s;
    if (!std::getline(stat, s) || s.rfind(')') == std::string::npos) return {};
    std::istringstream rest(s.substr(s.rfind(')') + 2));
    ProcState p;
    rest >> p.state >> p.ppid >> p.pgrp;
    return p;
}

// The ids of the processes whose parent is `parent`.
inline std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> found;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const ProcState p = proc_state(e.path());
        if (p.state != 0 && p.ppid == parent) found.push_back(std::stoi(name));
    }
    return found;
}

// A zombie has ended; it waits only for its parent to collect it, which here may be an
// init that never does.
inline bool running(pid_t pid) {
    const char state = proc_state("/proc/" + std::to_string(pid)).state;
    return state != 0 && state != 'Z';
}

inline bool group_running(pid_t group) {
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const ProcState p = proc_state(e.path());
        if (p.state != 0 && p.state != 'Z' && p.pgrp == group) return true;
    }
    return false;
}

// True once no live process is left in `group`.
inline bool group_gone(pid_t group) {
    return eventually([group] { return !group_running(group); });
}

// The ids a stand-in wrote to `file`, one a line.
inline std::vector<pid_t> pids_in(const std::filesystem::path& file) {
    std::vector<pid_t> pids;
    std::ifstream in(file);
    for (pid_t pid; in >> pid;) pids.push_back(pid);
    return pids;
}

// The ids of `pids` that still run a moment after a call has answered: a kill signal
// takes effect when the process is next scheduled, and ten seconds is far longer than a
// busy machine takes for that, and far shorter than a stand-in's own ten minutes.
inline std::vector<pid_t> still_running(const std::vector<pid_t>& pids) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<pid_t> left;
    do {
        left.clear();
        for (pid_t pid : pids) {
            if (running(pid)) left.push_back(pid);
        }
        if (left.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return left;
}

// Runs `call` on a thread of its own and answers its result. A call that has not answered
// within `bound` fails the test; `unstick` then ends what it waits for, so that the test
// goes on.
template <class Call, class Unstick>
auto answered_within(std::chrono::seconds bound, Call call, Unstick unstick) -> decltype(call()) {
    auto answer = std::async(std::launch::async, call);
    if (answer.wait_for(bound) != std::future_status::ready) {
        ADD_FAILURE() << "no answer within " << bound.count() << " s";
        unstick();
    }
    return answer.get();
}

// Ends every process of `pids` that still runs (after a failed test).
inline void kill_all(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) {
        if (running(pid)) ::kill(pid, SIGKILL);
    }
}

}  // namespace orvel::testing
