#include "shell/request.hpp"

#include "base/bounded_json.hpp"

namespace orvel::shell {

Request parse_request(std::string_view message) {
    Request r;
    const auto parsed = parse_bounded_json(message);
    if (!parsed || !parsed->is_object()) return r;
    const nlohmann::json& doc = *parsed;
    const auto id = doc.find("id");
    if (id == doc.end() || !id->is_number_unsigned() || id->get<std::uint64_t>() == 0) return r;
    r.id = id->get<std::uint64_t>();
    const auto cmd = doc.find("cmd");
    if (cmd == doc.end() || !cmd->is_string()) {
        r.error = "a call needs a command name";
        return r;
    }
    r.cmd = cmd->get<std::string>();
    const auto args = doc.find("args");
    if (args != doc.end() && !args->is_null()) {
        if (!args->is_object()) {
            r.error = "invalid args for command `" + r.cmd + "`: expected an object";
            return r;
        }
        r.args = *args;
    }
    return r;
}

}  // namespace orvel::shell
