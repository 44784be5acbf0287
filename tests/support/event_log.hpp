#pragma once
// Collects the events a command emits, for tests.

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/app_handle.hpp"

namespace orvel::testing {

struct Event {
    std::string name;
    nlohmann::json payload;
};

class EventLog {
public:
    // Routes `app`'s emissions here; the log must outlive the handle's use.
    void attach(AppHandle& app) {
        app.on_emit = [this](std::string_view name, const std::string& payload) {
            std::lock_guard l(m_);
            events_.push_back({std::string(name), nlohmann::json::parse(payload)});
        };
    }
    std::vector<Event> events() const {
        std::lock_guard l(m_);
        return events_;
    }
    std::size_t size() const { return events().size(); }
    bool empty() const { return size() == 0; }
    void clear() {
        std::lock_guard l(m_);
        events_.clear();
    }
    // The `message` of each "setup-progress", or each "update-progress" text.
    std::vector<std::string> messages(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& e : events()) {
            if (e.name != name) continue;
            out.push_back(e.payload.is_string() ? e.payload.get<std::string>() : e.payload.at("message").get<std::string>());
        }
        return out;
    }

private:
    mutable std::mutex m_;
    std::vector<Event> events_;
};

}  // namespace orvel::testing
