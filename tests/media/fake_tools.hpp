#pragma once
// A tools folder of stand-in tools for the media job tests: each tool is a link to the
// fixture script `fake-tool`, scripted through files next to the link.

#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_handle.hpp"
#include "support/temp_dir.hpp"

namespace orvel::testing {

struct FakeTools {
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> events;  // name, payload
    std::mutex events_lock;

    std::filesystem::path bins() const { return dir / "binaries"; }

    void install(const std::string& tool) {
        std::filesystem::create_directories(bins());
        std::filesystem::create_symlink(ORVEL_FIXTURES "/tools/fake-tool", bins() / tool);
    }
    // `what` is one of argv, stdout, stderr, final, bytes, hold, exit.
    void script(const std::string& tool, const std::string& what, const std::string& content) {
        write_file(bins() / (tool + "." + what), content);
    }
    std::vector<std::string> argv(const std::string& tool) const {
        std::vector<std::string> out;
        std::istringstream in(read_file(bins() / (tool + ".argv")));
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    bool ran(const std::string& tool) const { return std::filesystem::exists(bins() / (tool + ".argv")); }

    AppHandle app() {
        AppHandle a;
        a.data_dir = dir.path();
        a.temp_dir = dir / "tmp";
        std::filesystem::create_directories(a.temp_dir);
        a.on_emit = [this](std::string_view name, const std::string& payload) {
            std::lock_guard hold(events_lock);
            events.emplace_back(std::string(name), payload);
        };
        return a;
    }
};

}  // namespace orvel::testing
