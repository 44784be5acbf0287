#pragma once
// A point where a test server's answer waits until the test opens it, and which tells the
// test that the answer got there. A gate nobody opens lets the answer go on after the hang
// limit, so a server always stops by itself.

#include <condition_variable>
#include <mutex>

#include "support/eventually.hpp"

namespace orvel::testing {

class Gate {
public:
    void open() {
        {
            std::lock_guard hold(m_);
            opened_ = true;
        }
        cv_.notify_all();
    }
    // For the server: marks the arrival, then waits. False when the hang limit passed first.
    bool pass() {
        std::unique_lock hold(m_);
        reached_ = true;
        cv_.notify_all();
        return cv_.wait_for(hold, kHangLimit, [&] { return opened_; });
    }
    bool reached() {
        std::lock_guard hold(m_);
        return reached_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool opened_ = false;
    bool reached_ = false;
};

}  // namespace orvel::testing
