#include "shell/plugins.hpp"
#include "shell/user_dirs.hpp"
#include "wire/options_reader.hpp"
#include "wire/records.hpp"

namespace orvel::shell {

void resolve_directory(Shell&, const nlohmann::json& args, Responder respond) {
    auto dir = wire::read_text_arg(args, "directory", "plugin:path|resolve_directory");
    if (!dir) return respond(std::move(dir).take_error());
    if (*dir != "Download") return respond(err("the folder " + *dir + " is not supported in this build"));
    auto path = downloads_dir();
    if (!path) return respond(std::move(path).take_error());
    respond(wire::json_string(path->string()));
}

}  // namespace orvel::shell
