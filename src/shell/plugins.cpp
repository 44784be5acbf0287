#include "shell/plugins.hpp"

#include <array>

namespace orvel::shell {
namespace {

using Handler = void (*)(Shell&, const nlohmann::json&, Responder);

struct Operation {
    std::string_view key;
    Handler run;
};

const std::array<Operation, 8> kOperations = {{
    {"plugin:event|listen", event_listen},
    {"plugin:event|unlisten", event_listen},
    {"plugin:path|resolve_directory", resolve_directory},
    {"plugin:dialog|open", dialog_open},
    {"plugin:clipboard-manager|read_text", clipboard_read_text},
    {"plugin:notification|is_permission_granted", notification_is_permission_granted},
    {"plugin:notification|request_permission", notification_request_permission},
    {"plugin:notification|notify", notification_notify},
}};

}  // namespace

void run_plugin(Shell& shell, std::string_view key, const nlohmann::json& args, Responder respond) {
    for (const auto& op : kOperations) {
        if (op.key == key) return op.run(shell, args, std::move(respond));
    }
    // Granted, but nothing in the page calls it.
    respond(err(std::string(key) + " is not supported in this build"));
}

}  // namespace orvel::shell
