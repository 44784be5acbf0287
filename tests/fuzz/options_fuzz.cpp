// The option-record readers on any call arguments the page could send.

#include "base/bounded_json.hpp"
#include "fuzz_check.hpp"
#include "wire/options_reader.hpp"

using namespace orvel;
using nlohmann::json;

namespace {

// The value the record was given for `key`: the member of an object form, or the element at
// `index` of an array form.
const json* given(const json& opts, const char* key, std::size_t index) {
    // An object-form record is searched by key; a missing key gives nullptr, which the checks
    // below take to mean the reader must have left that field at its default.
    if (opts.is_object()) {
        const auto it = opts.find(key);
        return it == opts.end() ? nullptr : &*it;
    }
    // An array-form record is read by position, so a short array gives nullptr, as does any other
    // JSON type such as null, a number or a string.
    return opts.is_array() && index < opts.size() ? &opts[index] : nullptr;
}

void expect_text(const json& opts, const char* key, std::size_t index, const std::string& read) {
    const json* v = given(opts, key, index);
    // When a value was given it must be a string equal to what was read; when none was given the
    // read text must be empty, so a reader that makes up text fails here.
    fuzz::expect(v ? v->is_string() && v->get<std::string>() == read : read.empty(), "a text field is read as given");
}

void expect_failure_text(const std::string& error, const std::string& key) {
    // `rfind(prefix, 0) == 0` is a prefix test: the message must start with this form, naming the
    // argument and the command "cmd", and anything may follow. Writing it through `json_string`
    // also checks that the message can be emitted as JSON.
    fuzz::expect(error.rfind("invalid args `" + key + "` for command `cmd`: ", 0) == 0, "the invalid-argument form");
    fuzz::written_json(wire::json_string(error));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed = parse_bounded_json(fuzz::as_text(data, size));
    if (!parsed) return 0;
    const json& args = *parsed;
    const json no_opts;
    // `no_opts` is a JSON null, so when `args` is not an object or has no "opts", `given` always
    // answers nullptr.
    const json& opts = args.is_object() && args.contains("opts") ? args["opts"] : no_opts;

    // The indices passed below (url 0, output_dir 2, download_section 11, gif_fps 13) are these
    // fields' positions in the array form.
    if (const auto d = wire::read_download_options(args, "cmd"); d) {
        fuzz::expect(opts.is_object() || opts.is_array(), "a record is an object or an array");
        expect_text(opts, "url", 0, d->url);
        expect_text(opts, "output_dir", 2, d->output_dir);
        expect_text(opts, "download_section", 11, d->download_section);
        const json* fps = given(opts, "gif_fps", 13);
        // The number is compared as JSON with what was read; an absent value must read as 0.
        fuzz::expect(fps ? *fps == d->gif_fps : d->gif_fps == 0, "gif_fps is read as given");
    } else {
        expect_failure_text(d.error(), "opts");
    }

    if (const auto s = wire::read_shorts_options(args, "cmd"); s) {
        expect_text(opts, "url", 0, s->url);
        expect_text(opts, "crop_mode", 4, s->crop_mode);
        const json* count = given(opts, "shorts_count", 2);
        fuzz::expect(count ? *count == s->shorts_count : s->shorts_count == 0, "shorts_count is read as given");
    } else {
        expect_failure_text(s.error(), "opts");
    }

    if (const auto url = wire::read_text_arg(args, "url", "cmd"); url) {
        // A successful read implies `args` is an object holding "url", which this lookup relies
        // on.
        fuzz::expect(args["url"] == *url, "a text argument is read as given");
    } else {
        expect_failure_text(url.error(), "url");
    }
    return 0;
}
