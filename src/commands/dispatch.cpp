#include "commands/dispatch.hpp"

#include <algorithm>
#include <exception>
#include <new>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "base/text.hpp"

namespace orvel {
namespace {

// The task body. Whatever the command throws becomes its error text: an exception that
// left the task's thread would end the whole process, every other job with it. The
// memory a failed command held is released by the time its text is built.
void answer_call(const AppHandle& app, std::string_view name, const nlohmann::json& args,
                 const Responder& respond) noexcept {
    Result<std::string> answer = err(std::string(kCommandFailedText));
    try {
        answer = run_command(app, name, args);
    } catch (const std::bad_alloc&) {
        answer = err(std::string(kOutOfMemoryText));
    } catch (const std::exception& e) {
        try {
            answer = err(std::string(kCommandFailedText) + ": " + e.what());
        } catch (...) {
        }
    } catch (...) {
    }
    try {
        respond(std::move(answer));
    } catch (...) {
        // The answer itself could not be delivered (no memory to write it, say): a short
        // one may still get through, and the call must not stay unanswered.
        try {
            respond(err(std::string(kCommandFailedText)));
        } catch (...) {
        }
    }
}

}  // namespace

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
            answer_call(*app, name, args, respond);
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
