// The bridge's reader of the page's messages.

#include "base/bounded_json.hpp"
#include "fuzz_check.hpp"
#include "shell/request.hpp"

using namespace orvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view message = fuzz::as_text(data, size);
    const shell::Request r = shell::parse_request(message);
    fuzz::expect(r.args.is_object(), "the arguments are always an object");
    // An id of 0 marks a message that cannot be answered, and such a request must carry no command
    // and no arguments.
    if (r.id == 0) {
        fuzz::expect(r.cmd.empty() && r.args.empty(), "an unanswerable message carries nothing");
        return 0;
    }
    const auto doc = parse_bounded_json(message);
    fuzz::expect(doc.ok() && doc->is_object() && (*doc)["id"] == r.id, "the id as sent");
    // Once the request carries an error, only its id is checked against what was sent.
    if (!r.error.empty()) return 0;
    fuzz::expect((*doc)["cmd"] == r.cmd, "the command as sent");
    const auto args = doc->find("args");
    // Absent or null "args" must read as an empty object; any other value must come through
    // unchanged.
    fuzz::expect(args == doc->end() || args->is_null() ? r.args.empty() : *args == r.args, "the arguments as sent");
    fuzz::written_json(r.args.dump());
    return 0;
}
