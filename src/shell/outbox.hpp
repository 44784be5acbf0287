#pragma once
// What the native side has to tell the page: answers and events, kept in order and turned
// into one script evaluation per flush. Safe to fill from any thread.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace orvel::shell {

// What the caller must schedule on the main loop after queueing.
enum class Flush {
    none,     // a flush is already on its way
    soon,     // an answer waits: flush at the next idle moment
    batched,  // only events wait: flush after the batching window
};

inline constexpr int kEventBatchMs = 16;

class Outbox {
public:
    Flush queue_event(std::string_view name, std::string payload_json);
    // `page_load` is the page load that made the call; an answer for an earlier load is
    // dropped at the flush, so a reloaded page never gets a stale answer under a reused id.
    Flush queue_answer(std::uint64_t page_load, std::uint64_t id, const Result<std::string>& answer);

    // Everything queued, as one script for the page (empty when nothing is queued or left).
    std::string take_script(std::uint64_t current_page_load);

private:
    struct Entry {
        bool is_answer;
        std::uint64_t page_load;
        std::string text;  // `[name,payload]` for an event, the resolve arguments for an answer
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    bool soon_scheduled_ = false, batch_scheduled_ = false;
};

}  // namespace orvel::shell
