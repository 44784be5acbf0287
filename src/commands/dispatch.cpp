#include "commands/dispatch.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "base/text.hpp"

namespace orvel {

std::string unknown_command_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

bool dispatch_command(std::shared_ptr<const AppHandle> app, std::string_view name, nlohmann::json args,
                      Responder respond) {
    const auto names = command_names();
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return false;
    // One detached thread per call: no queue and no limit, so a long job never holds up
    // another command, and a second call of the same command starts at once.
    // The task holds a copy of the responder, so that the call can still be answered here
    // when no thread can be had (the system's thread limit, say); an exception escaping
    // into the web view's callback would end the process.
    try {
        std::thread([app = std::move(app), name = *it, args = std::move(args), respond] {
            respond(run_command(*app, name, args));
        }).detach();
    } catch (const std::system_error& e) {
        respond(err(thread_start_error_text(e)));
    }
    return true;
}

std::string thread_start_error_text(const std::system_error& e) {
    return "작업 스레드를 시작할 수 없습니다: " + text::os_error(e.code().value());
}

}  // namespace orvel
