#pragma once
// The page's calls and the native side's answers and events (main thread unless noted).

#include <string_view>

#include "commands/dispatch.hpp"
#include "shell/shell.hpp"

namespace orvel::shell {

// Handles one message posted to the "ipc" handler.
void receive_message(Shell& shell, std::string_view message);

// A responder that answers the call `id` of the current page load exactly once, from any
// thread; dropping it unanswered answers with an error.
Responder make_responder(Shell& shell, std::uint64_t id);

// Queues an event for the page; callable from any thread.
void emit_to_page(Shell& shell, std::string_view event, std::string payload_json);

}  // namespace orvel::shell
