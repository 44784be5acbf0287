#include "app/dispatch.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <thread>

namespace orvel {

std::string unknown_command_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

bool dispatch_command(std::shared_ptr<const AppHandle> app, std::string_view name, nlohmann::json args,
                      Responder respond) {
    const auto names = command_names();
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return false;
    // One detached thread per call: no queue and no limit, so a long job never holds up
    // another command, and a second call of the same command starts at once.
    std::thread([app = std::move(app), name = *it, args = std::move(args), respond = std::move(respond)] {
        respond(run_command(*app, name, args));
    }).detach();
    return true;
}

}  // namespace orvel
