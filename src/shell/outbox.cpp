#include "shell/outbox.hpp"

#include "wire/records.hpp"

namespace orvel::shell {

Flush Outbox::queue_event(std::string_view name, std::string payload_json) {
    std::lock_guard lock(mutex_);
    entries_.push_back({false, 0, "[" + wire::json_string(name) + "," + std::move(payload_json) + "]"});
    if (soon_scheduled_ || batch_scheduled_) return Flush::none;
    batch_scheduled_ = true;
    return Flush::batched;
}

Flush Outbox::queue_answer(std::uint64_t page_load, std::uint64_t id, const Result<std::string>& answer) {
    std::string args = std::to_string(id) + (answer ? ",true," + *answer : ",false," + wire::json_string(answer.error()));
    std::lock_guard lock(mutex_);
    entries_.push_back({true, page_load, std::move(args)});
    if (soon_scheduled_) return Flush::none;
    soon_scheduled_ = true;
    return Flush::soon;
}

std::string Outbox::take_script(std::uint64_t current_page_load) {
    std::vector<Entry> entries;
    {
        std::lock_guard lock(mutex_);
        entries.swap(entries_);
        soon_scheduled_ = batch_scheduled_ = false;
    }
    std::string body;
    bool in_batch = false;
    for (auto& e : entries) {
        if (e.is_answer && e.page_load != current_page_load) continue;
        if (e.is_answer) {
            if (in_batch) body += "]);";
            in_batch = false;
            body += "i.resolve(" + e.text + ");";
        } else {
            body += in_batch ? "," : "i.emit([";
            body += e.text;
            in_batch = true;
        }
    }
    if (in_batch) body += "]);";
    if (body.empty()) return {};
    // Before the page's client has loaded there is nobody to tell; the page asks again.
    return "(function(){var i=window.__ipc;if(!i)return;" + body + "})();";
}

}  // namespace orvel::shell
