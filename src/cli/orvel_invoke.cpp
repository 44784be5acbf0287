// Headless runner: calls the application's commands through the same dispatcher, printing
// every event and answer as one JSON line.
//
//   orvel-invoke [--data-dir DIR] [--settings FILE] [--os linux|macos] COMMAND [ARGS_JSON]
//   orvel-invoke [--data-dir DIR] [--settings FILE] [--os linux|macos] -

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "app/app_handle.hpp"
#include "app/config.hpp"
#include "base/bounded_json.hpp"
#include "base/file_io.hpp"
#include "base/subprocess.hpp"
#include "commands/dispatch.hpp"
#include "wire/records.hpp"

namespace {

using nlohmann::json;
using namespace orvel;

// Shared by every command thread and the emit callback, so that lines from concurrent calls and
// events never interleave.
std::mutex out_mutex;

// The line and its newline are written under one hold and flushed at once, so a reader of the pipe
// gets each answer as soon as it is printed.
void print_line(const std::string& line) {
    std::lock_guard lock(out_mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Exit status 2 marks bad usage. stderr is flushed first because `_exit` skips stdio flushing and
// static destructors.
[[noreturn]] void usage(const std::string& why) {
    std::cerr << "orvel-invoke: " << why << "\n"
              << "usage: orvel-invoke [--data-dir DIR] [--settings FILE] [--os linux|macos] COMMAND [ARGS_JSON]\n"
              << "       orvel-invoke [--data-dir DIR] [--settings FILE] [--os linux|macos] -\n";
    std::fflush(stderr);
    _exit(2);
}

// `id_prefix` is empty or `"id":<json>,`, giving `{"ok":null}` or `{"id":7,"error":"..."}`. The ok
// value is already JSON text and goes in as is; only the error is quoted.
std::string answer_line(const std::string& id_prefix, const Result<std::string>& r) {
    return "{" + id_prefix + (r ? "\"ok\":" + *r : "\"error\":" + wire::json_string(r.error())) + "}";
}

// Counts calls in flight, so that the stream mode can wait for every answer.
struct Pending {
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
    void add() {
        std::lock_guard l(m);
        ++count;
    }
    // Wakes the waiter after every decrement; `wait_all` returns only once the count is back at
    // zero.
    void done() {
        std::lock_guard l(m);
        --count;
        cv.notify_all();
    }
    void wait_all() {
        std::unique_lock l(m);
        cv.wait(l, [&] { return count == 0; });
    }
};

void call(const std::shared_ptr<const AppHandle>& app, const std::string& cmd, json args, const std::string& prefix,
          Pending& pending) {
    // Counted before dispatching, so the count cannot reach zero while this call's answer is still
    // due.
    pending.add();
    // `prefix` is captured by value because the caller's string is gone by the time the thread
    // answers. `pending` lives in `main` until `wait_all`.
    const bool started = dispatch_command(app, cmd, std::move(args), [&pending, prefix](Result<std::string> r) {
        print_line(answer_line(prefix, r));
        pending.done();
    });
    // A declined call is never answered by the dispatcher, so it is answered here and the count is
    // balanced.
    if (!started) {
        print_line(answer_line(prefix, Result<std::string>(err(unknown_command_text(cmd)))));
        pending.done();
    }
}

// Everything but the commands themselves, whose exceptions the dispatcher answers. The
// single-command form ends the process here; the stream form returns its exit status.
int run(int argc, char** argv, Pending& pending) {
    std::string data_dir, settings_file, os_name, command, args_text = "{}";
    // Options are read up to the first argument that is not one of them. "-" and a bare "--" are
    // too short for the unknown-option test, so they are taken as the command. A repeated option
    // keeps its last value.
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            // The next argument is consumed whatever it looks like: `--data-dir --os` sets the
            // data directory to "--os".
            if (i + 1 >= argc) usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--data-dir") {
            data_dir = value();
        } else if (a == "--settings") {
            settings_file = value();
        } else if (a == "--os") {
            os_name = value();
        } else if (a.size() > 2 && a.rfind("--", 0) == 0) {
            usage("unknown option " + a);
        } else {
            break;
        }
    }
    // Exactly one command and at most one ARGS_JSON, which defaults to "{}".
    if (i >= argc) usage("no command given");
    command = argv[i++];
    if (i < argc) args_text = argv[i++];
    if (i < argc) usage("too many arguments");

    const OsProfile* os = &native_os_profile();
    if (!os_name.empty()) {
        auto parsed = parse_os(os_name);
        if (!parsed) usage(parsed.error());
        os = &os_profile(*parsed);
    }
    // The built-in version is checked before any command runs, so a bad one stops here with status
    // 2.
    if (auto v = config::app_version(); !v) usage("built-in version does not parse: " + v.error());

    // Every change to the handle happens before the first dispatch hands it to command threads as
    // const.
    auto app = std::make_shared<AppHandle>(make_default_handle(*os));
    if (!data_dir.empty()) app->data_dir = std::filesystem::path(data_dir);
    if (!settings_file.empty()) {
        auto text = read_whole_file(settings_file);
        if (!text) usage("cannot read " + settings_file);
        auto s = apply_settings_overrides(app->settings, *text);
        if (!s) usage(s.error());
        app->settings = std::move(*s);
    }
    // Events go through the same `print_line` as answers, so an event never splits an answer line.
    // The payload is inserted as JSON text.
    app->on_emit = [](std::string_view event, const std::string& payload) {
        print_line("{\"event\":" + wire::json_string(event) + ",\"payload\":" + payload + "}");
    };

    // The single-command form waits on its own flag rather than on `pending`, and exits 0 or 1
    // from the answer.
    if (command != "-") {
        auto args = parse_bounded_json(args_text);
        // Anything but an object is refused, for example "[]" or "3".
        if (!args || !args->is_object()) usage("ARGS_JSON must be a JSON object");
        bool ok = false;
        std::mutex m;
        std::condition_variable cv;
        bool answered = false;
        const bool started = dispatch_command(app, command, std::move(*args), [&](Result<std::string> r) {
            print_line(answer_line("", r));
            // The line is printed before the flag is set under the lock, so the process cannot
            // exit before the answer is out.
            std::lock_guard l(m);
            ok = r.ok();
            answered = true;
            cv.notify_all();
        });
        if (!started) {
            print_line(answer_line("", Result<std::string>(err(unknown_command_text(command)))));
            // An unknown command still gets an answer line, hence status 1 rather than usage's 2.
            _exit(1);
        }
        std::unique_lock l(m);
        cv.wait(l, [&] { return answered; });
        // Leave at once: detached helper threads may still be winding down.
        _exit(ok ? 0 : 1);
    }

    // Each non-blank stdin line is one request, and answers come in completion order, matched by
    // `id`. A bad line sets status 2, but reading goes on.
    int status = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const auto parsed = parse_bounded_json(line);
        if (!parsed || !parsed->is_object()) {
            std::cerr << "orvel-invoke: not a JSON object: " << line << "\n";
            status = 2;
            continue;
        }
        const json& req = *parsed;
        // A `sleep_ms` line only delays reading the next line; calls in flight keep running. A
        // value that is not unsigned is ignored, and any `cmd` on that line is never run.
        if (req.contains("sleep_ms")) {
            const auto& ms = req["sleep_ms"];
            if (ms.is_number_unsigned())
                std::this_thread::sleep_for(std::chrono::milliseconds(ms.get<std::uint64_t>()));
            continue;
        }
        if (!req.contains("cmd") || !req["cmd"].is_string()) {
            std::cerr << "orvel-invoke: a request needs \"cmd\": " << line << "\n";
            status = 2;
            continue;
        }
        // The id is echoed as its own JSON text, of any type: `{"id":"a","cmd":"x"}` gives
        // `"id":"a",`. A missing id gives null.
        const std::string prefix = "\"id\":" + (req.contains("id") ? req["id"].dump() : std::string("null")) + ",";
        // A request without `args` gets an empty object.
        json args = req.contains("args") ? req["args"] : json::object();
        call(app, req["cmd"].get<std::string>(), std::move(args), prefix, pending);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    restore_child_signal();
    Pending pending;
    // Stays 1 when `run` throws.
    int status = 1;
    // What is thrown outside a command (no memory for an input line, say) is answered like
    // a command's failure; the calls already started still get their answers.
    try {
        status = run(argc, argv, pending);
    } catch (const std::bad_alloc&) {
        print_line(answer_line("", Result<std::string>(err(std::string(kOutOfMemoryText)))));
    } catch (const std::exception& e) {
        print_line(answer_line("", Result<std::string>(err(std::string(kCommandFailedText) + ": " + e.what()))));
    }
    // Reached only by the stream form or after an exception; every started call is answered before
    // the exit.
    pending.wait_all();
    std::fflush(stdout);
    // `_exit` does not flush stdio, hence the flush just before it.
    _exit(status);
}
