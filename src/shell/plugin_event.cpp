// Event subscription: every event goes to the page whatever is registered, and the page
// drops the ones nobody listens to, so listen and unlisten only check their argument.

#include "shell/plugins.hpp"
#include "wire/options_reader.hpp"

namespace orvel::shell {

void event_listen(Shell&, const nlohmann::json& args, Responder respond) {
    auto event = wire::read_text_arg(args, "event", "plugin:event");
    if (!event) return respond(std::move(event).take_error());
    respond(std::string("null"));
}

}  // namespace orvel::shell
