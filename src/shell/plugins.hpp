#pragma once
// The platform operations the page uses, by operation key. The permission check has
// already passed when one of these runs (main thread).

#include <nlohmann/json.hpp>
#include <string_view>

#include "commands/dispatch.hpp"
#include "shell/shell.hpp"

namespace orvel::shell {

void run_plugin(Shell& shell, std::string_view key, const nlohmann::json& args, Responder respond);

// Operation bodies, one file each.
void event_listen(Shell& shell, const nlohmann::json& args, Responder respond);
void resolve_directory(Shell& shell, const nlohmann::json& args, Responder respond);
void dialog_open(Shell& shell, const nlohmann::json& args, Responder respond);
void clipboard_read_text(Shell& shell, const nlohmann::json& args, Responder respond);
void notification_is_permission_granted(Shell& shell, const nlohmann::json& args, Responder respond);
void notification_request_permission(Shell& shell, const nlohmann::json& args, Responder respond);
void notification_notify(Shell& shell, const nlohmann::json& args, Responder respond);

}  // namespace orvel::shell
