#pragma once
// Waiting for an outcome that another thread or process brings about.

#include <chrono>
#include <thread>

namespace orvel::testing {

// Long enough that only a hung test reaches it, however busy the machine; a passing test
// never waits it out.
inline constexpr std::chrono::seconds kHangLimit{120};

// Polls `done` until it holds or the hang limit passes; answers its last value.
template <class Done>
bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace orvel::testing
