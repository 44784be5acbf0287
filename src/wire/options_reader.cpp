#include "wire/options_reader.hpp"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

#include "wire/json_writer.hpp"

namespace orvel::wire {
namespace {

using nlohmann::json;

struct U32 {
    std::uint32_t* v;
};
struct U64 {
    std::uint64_t* v;
};
using Target = std::variant<std::string*, bool*, U32, U64>;

struct Field {
    std::string_view key;
    Target target;
};

// What was found, in the words of the reader's messages.
std::string describe(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "boolean `" + v.dump() + "`";
        case json::value_t::string: return "string " + v.dump();
        case json::value_t::number_unsigned:
        case json::value_t::number_integer: return "integer `" + v.dump() + "`";
        case json::value_t::number_float: return "floating point `" + json_number(v.get<double>()) + "`";
        case json::value_t::array: return "sequence";
        case json::value_t::object: return "map";
        default: return "a value";
    }
}

Status wrong_type(const json& v, std::string_view expected, std::string_view key) {
    return err("invalid type: " + describe(v) + ", expected " + std::string(expected) + " for `" + std::string(key) + "`");
}

Status read_unsigned(const json& v, std::uint64_t max, std::string_view name, std::string_view key, std::uint64_t& out) {
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        if (n > max)
            return err("invalid value: integer `" + v.dump() + "`, expected " + std::string(name) + " for `" +
                       std::string(key) + "`");
        out = n;
        return {};
    }
    if (v.is_number_integer()) {
        // Parsed text gives non-negative integers as unsigned; a value built in code may
        // hold them signed.
        const auto n = v.get<std::int64_t>();
        if (n >= 0 && static_cast<std::uint64_t>(n) <= max) {
            out = static_cast<std::uint64_t>(n);
            return {};
        }
        return err("invalid value: integer `" + v.dump() + "`, expected " + std::string(name) + " for `" +
                   std::string(key) + "`");
    }
    return wrong_type(v, name, key);
}

Status read_field(const json& v, const Field& f) {
    return std::visit(
        [&](auto target) -> Status {
            using T = decltype(target);
            if constexpr (std::is_same_v<T, std::string*>) {
                if (!v.is_string()) return wrong_type(v, "a string", f.key);
                *target = v.get<std::string>();
                return {};
            } else if constexpr (std::is_same_v<T, bool*>) {
                if (!v.is_boolean()) return wrong_type(v, "a boolean", f.key);
                *target = v.get<bool>();
                return {};
            } else if constexpr (std::is_same_v<T, U32>) {
                std::uint64_t n = 0;
                if (auto ok = read_unsigned(v, std::numeric_limits<std::uint32_t>::max(), "u32", f.key, n); !ok)
                    return ok;
                *target.v = static_cast<std::uint32_t>(n);
                return {};
            } else {
                return read_unsigned(v, std::numeric_limits<std::uint64_t>::max(), "u64", f.key, *target.v);
            }
        },
        f.target);
}

Status read_record(const json& args, std::string_view command, std::string_view record_name,
                   const std::vector<Field>& fields) {
    auto fail = [&](std::string_view message) { return err(invalid_args("opts", command, message)); };
    const auto it = args.is_object() ? args.find("opts") : args.end();
    if (!args.is_object() || it == args.end()) return fail("missing required key opts");
    const json& opts = *it;
    if (opts.is_object()) {
        for (const auto& f : fields) {
            const auto fit = opts.find(std::string(f.key));
            if (fit == opts.end()) continue;
            if (auto ok = read_field(*fit, f); !ok) return fail(ok.error());
        }
        return {};
    }
    if (opts.is_array()) {
        if (opts.size() > fields.size())
            return fail("invalid length " + std::to_string(opts.size()) + ", expected " + std::string(record_name) +
                        " with " + std::to_string(fields.size()) + " elements");
        for (std::size_t i = 0; i < opts.size(); ++i) {
            if (auto ok = read_field(opts[i], fields[i]); !ok) return fail(ok.error());
        }
        return {};
    }
    return fail("invalid type: " + describe(opts) + ", expected struct " + std::string(record_name));
}

}  // namespace

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reader_message) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(reader_message);
}

Result<DownloadOptions> read_download_options(const json& args, std::string_view command) {
    DownloadOptions o;
    const std::vector<Field> fields = {
        {"url", &o.url},
        {"format_id", &o.format_id},
        {"output_dir", &o.output_dir},
        {"subtitles_enabled", &o.subtitles_enabled},
        {"subtitle_langs", &o.subtitle_langs},
        {"subtitle_auto", &o.subtitle_auto},
        {"subtitle_embed", &o.subtitle_embed},
        {"sponsorblock", &o.sponsorblock},
        {"rate_limit", &o.rate_limit},
        {"cookies_browser", &o.cookies_browser},
        {"split_chapters", &o.split_chapters},
        {"download_section", &o.download_section},
        {"live_from_start", &o.live_from_start},
        {"gif_fps", U32{&o.gif_fps}},
        {"gif_width", U32{&o.gif_width}},
        {"duration_seconds", U64{&o.duration_seconds}},
    };
    if (auto ok = read_record(args, command, "DownloadOptions", fields); !ok) return std::move(ok).take_error();
    return o;
}

Result<ShortsOptions> read_shorts_options(const json& args, std::string_view command) {
    ShortsOptions o;
    const std::vector<Field> fields = {
        {"url", &o.url},
        {"output_dir", &o.output_dir},
        {"shorts_count", U32{&o.shorts_count}},
        {"clip_duration", U32{&o.clip_duration}},
        {"crop_mode", &o.crop_mode},
        {"cookies_browser", &o.cookies_browser},
    };
    if (auto ok = read_record(args, command, "ShortsOptions", fields); !ok) return std::move(ok).take_error();
    return o;
}

Result<std::string> read_text_arg(const json& args, std::string_view key, std::string_view command) {
    const auto it = args.is_object() ? args.find(std::string(key)) : args.end();
    if (!args.is_object() || it == args.end())
        return err(invalid_args(key, command, "missing required key " + std::string(key)));
    if (!it->is_string()) return err(invalid_args(key, command, wrong_type(*it, "a string", key).error()));
    return it->get<std::string>();
}

}  // namespace orvel::wire
