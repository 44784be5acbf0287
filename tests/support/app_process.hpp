#pragma once
// The application in a process of its own: the headless runner with one command, its data
// folder and its temporary folder given, which a test may kill outright as a user's
// system would; the tools the command started then go on without it.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/subprocess.hpp"

namespace orvel::testing {

// Starts `command` with `args`; its answer and events go to `output` (a pipe to read, or
// nowhere).
inline std::optional<Subprocess> start_app(const std::filesystem::path& data_dir, const std::filesystem::path& temp_dir,
                                           const std::string& command, const nlohmann::json& args,
                                           Stdio output = Stdio::null) {
    SpawnSpec spec;
    spec.program = ORVEL_INVOKE;
    spec.args = {"--data-dir", data_dir.string(), command, args.dump()};
    spec.env_overlay = {{"TMPDIR", temp_dir.string()}};
    spec.in = Stdio::null;
    spec.out = output;
    spec.err = output;
    auto child = Subprocess::spawn(spec);
    EXPECT_TRUE(child.ok()) << child.error();
    if (!child) return std::nullopt;
    return std::move(*child);
}

// Ends the application's own process at once, as a crash or a forced quit does, and
// collects it.
inline void kill_app(Subprocess& app) {
    app.kill_now();
    EXPECT_TRUE(app.wait().ok());
}

}  // namespace orvel::testing
