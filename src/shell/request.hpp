#pragma once
// One call from the page, as posted to the "ipc" message handler: {id, cmd, args}.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orvel::shell {

struct Request {
    std::uint64_t id = 0;  // 0: the message carries no usable id and cannot be answered
    std::string cmd;
    nlohmann::json args = nlohmann::json::object();
    std::string error;  // when not empty, the call is answered with this text and not run
};

Request parse_request(std::string_view message);

}  // namespace orvel::shell
