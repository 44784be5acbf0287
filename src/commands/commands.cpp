// The command table: each row decodes the page's arguments, runs the command's body and
// writes its result as JSON.

#include <array>
#include <nlohmann/json.hpp>

#include "app/open_folder.hpp"
#include "app/open_url.hpp"
#include "commands/dispatch.hpp"
#include "media/cancel_download.hpp"
#include "media/download/download_video.hpp"
#include "media/probe/get_video_info.hpp"
#include "media/shorts/generate_shorts.hpp"
#include "tools/check_binaries_ready.hpp"
#include "tools/check_yt_dlp_update.hpp"
#include "tools/setup_binaries.hpp"
#include "tools/update_yt_dlp.hpp"
#include "updates/check_app_update.hpp"
#include "updates/fetch_announcement.hpp"
#include "updates/install_app_update.hpp"
#include "wire/options_reader.hpp"
#include "wire/records.hpp"

namespace orvel {
namespace {

using nlohmann::json;
using Handler = Result<std::string> (*)(const AppHandle&, const json&);

// Success is answered as the JSON text "null".
Result<std::string> null_answer(Status s) {
    if (!s) return std::move(s).take_error();
    return std::string("null");
}

// A failure passes through unchanged. A string becomes a quoted JSON string, a bool becomes true
// or false, and any other type is written by `wire::to_json`.
template <class T>
Result<std::string> answer(Result<T> r) {
    if (!r) return std::move(r).take_error();
    if constexpr (std::is_same_v<T, std::string>) {
        return wire::json_string(*r);
    } else if constexpr (std::is_same_v<T, bool>) {
        return wire::json_bool(*r);
    } else {
        return wire::to_json(*r);
    }
}

struct Command {
    std::string_view name;
    // A plain function pointer: the table's capture-less lambdas convert to it.
    Handler run;
};

// The size must match the row count: an extra row fails to compile, and a missing one leaves a row
// with an empty name and a null handler.
const std::array<Command, 13> kCommands = {{
    {"open_url",
     [](const AppHandle& app, const json& args) -> Result<std::string> {
         auto url = wire::read_text_arg(args, "url", "open_url");
         // A failed read already has the handler's result type, so it is returned as is.
         if (!url) return url;
         return null_answer(open_url(*app.os, *url));
     }},
    {"open_folder",
     [](const AppHandle& app, const json& args) -> Result<std::string> {
         auto path = wire::read_text_arg(args, "path", "open_folder");
         if (!path) return path;
         return null_answer(open_folder(*app.os, *path));
     }},
    {"check_binaries_ready", [](const AppHandle& app, const json&) { return answer(check_binaries_ready(app)); }},
    {"setup_binaries", [](const AppHandle& app, const json&) { return answer(setup_binaries(app)); }},
    {"check_yt_dlp_update", [](const AppHandle& app, const json&) { return answer(check_yt_dlp_update(app)); }},
    {"update_yt_dlp", [](const AppHandle& app, const json&) { return answer(update_yt_dlp(app)); }},
    {"get_video_info",
     [](const AppHandle& app, const json& args) -> Result<std::string> {
         auto url = wire::read_text_arg(args, "url", "get_video_info");
         if (!url) return url;
         return answer(get_video_info(app, *url));
     }},
    {"download_video",
     [](const AppHandle& app, const json& args) -> Result<std::string> {
         auto opts = wire::read_download_options(args, "download_video");
         // The options type differs from the answer's, so only the error is carried over.
         if (!opts) return std::move(opts).take_error();
         return answer(download_video(app, *opts));
     }},
    {"generate_shorts",
     [](const AppHandle& app, const json& args) -> Result<std::string> {
         auto opts = wire::read_shorts_options(args, "generate_shorts");
         if (!opts) return std::move(opts).take_error();
         return answer(generate_shorts(app, *opts));
     }},
    {"cancel_download", [](const AppHandle&, const json&) { return answer(cancel_download()); }},
    {"check_app_update", [](const AppHandle& app, const json&) { return answer(check_app_update(app)); }},
    {"install_app_update", [](const AppHandle& app, const json&) { return answer(install_app_update(app)); }},
    {"fetch_announcement", [](const AppHandle& app, const json&) { return answer(fetch_announcement(app)); }},
}};

// A linear scan over the thirteen rows.
const Command* find_command(std::string_view name) {
    // Exact, case-sensitive bytes: string_view equality compares lengths first.
    for (const auto& c : kCommands) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

}  // namespace

std::span<const std::string_view> command_names() {
    // Built once, thread-safely, on first use, in table order. Each view points at a table literal
    // that lives as long as the program, so the dispatcher can hand one to its thread in place of
    // the caller's name.
    static const auto names = [] {
        std::array<std::string_view, kCommands.size()> out{};
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = kCommands[i].name;
        return out;
    }();
    return names;
}

Result<std::string> run_command(const AppHandle& app, std::string_view name, const json& args) {
    const Command* c = find_command(name);
    // An unknown name is an error result, not an exception.
    if (!c) return err(unknown_command_text(name));
    return c->run(app, args);
}

}  // namespace orvel
