#include "shell/bridge.hpp"

#include <atomic>

#include "shell/navigation.hpp"
#include "shell/plugins.hpp"
#include "shell/request.hpp"

namespace orvel::shell {
namespace {

gboolean flush_outbox(gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    const std::string script = shell.outbox.take_script(shell.page_load);
    if (!script.empty() && shell.view)
        webkit_web_view_evaluate_javascript(shell.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
    return G_SOURCE_REMOVE;
}

// g_idle_add and g_timeout_add are safe from any thread and wake the main loop.
void schedule(Shell& shell, Flush flush) {
    if (flush == Flush::soon) g_idle_add_full(G_PRIORITY_DEFAULT, flush_outbox, &shell, nullptr);
    if (flush == Flush::batched) g_timeout_add(kEventBatchMs, flush_outbox, &shell);
}

// Shared by every copy of one call's responder.
struct Call {
    Shell& shell;
    std::uint64_t page_load, id;
    std::atomic_bool answered{false};

    void answer(const Result<std::string>& r) {
        if (answered.exchange(true)) return;
        schedule(shell, shell.outbox.queue_answer(page_load, id, r));
    }
    ~Call() { answer(err("the call ended without an answer")); }
};

}  // namespace

Responder make_responder(Shell& shell, std::uint64_t id) {
    auto call = std::make_shared<Call>(shell, shell.page_load, id);
    return [call](Result<std::string> r) { call->answer(r); };
}

void emit_to_page(Shell& shell, std::string_view event, std::string payload_json) {
    schedule(shell, shell.outbox.queue_event(event, std::move(payload_json)));
}

void receive_message(Shell& shell, std::string_view message) {
    Request req = parse_request(message);
    if (req.id == 0) return;  // nothing to answer to
    Responder respond = make_responder(shell, req.id);
    if (!req.error.empty()) return respond(err(req.error));
    if (is_plugin_key(req.cmd)) {
        const char* uri = webkit_web_view_get_uri(shell.view);
        const Caller caller{shell.context.window->label, uri && is_local_page(uri)};
        if (auto allowed = check_permission(shell.context.permissions, req.cmd, caller); !allowed)
            return respond(std::move(allowed).take_error());
        return run_plugin(shell, req.cmd, req.args, std::move(respond));
    }
    if (!dispatch_command(shell.handle, req.cmd, std::move(req.args), respond))
        respond(err(unknown_command_text(req.cmd)));
}

}  // namespace orvel::shell
