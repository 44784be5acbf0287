#pragma once
// The page's commands by name. Each call runs as its own detached task; the answer goes
// to the responder as compact JSON text (the result) or as an error text.

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "app/app_handle.hpp"
#include "base/result.hpp"

namespace orvel {

using Responder = std::function<void(Result<std::string> answer)>;

// The thirteen command names, in table order.
std::span<const std::string_view> command_names();

// True when `name` is one of the commands and its task was started, or, when no thread
// could be started for it, the call was answered with thread_start_error_text; false
// otherwise, when the caller fails the call with unknown_command_text(name). Never blocks
// and never answers a call it declines.
bool dispatch_command(std::shared_ptr<const AppHandle> app, std::string_view name, nlohmann::json args,
                      Responder respond);

std::string unknown_command_text(std::string_view name);

// The answers of a command that threw instead of answering: when memory ran out, and for
// anything else (followed by ": " and the exception's own text when it has one).
inline constexpr std::string_view kOutOfMemoryText = "메모리가 부족하여 작업을 마치지 못했습니다";
inline constexpr std::string_view kCommandFailedText = "작업 중 예기치 않은 오류가 발생했습니다";

// The answer of a call whose thread could not be started.
std::string thread_start_error_text(const std::system_error& e);

// Runs one command to its end on the calling thread (the task body of dispatch_command,
// which also turns whatever it throws into an error text).
Result<std::string> run_command(const AppHandle& app, std::string_view name, const nlohmann::json& args);

}  // namespace orvel
