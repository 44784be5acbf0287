#include <cstdio>
#include <unistd.h>

#include "base/subprocess.hpp"
#include "shell/run.hpp"

#ifdef ORVEL_E2E
#include <cstdlib>

#include "base/file_io.hpp"

// The end-to-end build: driven by WebDriver, its hosts pointed at the test's loopback
// servers through a settings file named by ORVEL_E2E_SETTINGS.
static orvel::shell::RunOptions e2e_options() {
    orvel::shell::RunOptions options{.automation = true, .settings_override = {}};
    if (const char* file = std::getenv("ORVEL_E2E_SETTINGS"); file && *file) {
        auto text = orvel::read_whole_file(file);
        if (!text) {
            std::fprintf(stderr, "cannot read the settings file %s\n", file);
            _exit(101);
        }
        options.settings_override = std::move(*text);
    }
    return options;
}
#endif

int main() {
    orvel::restore_child_signal();
#ifdef ORVEL_E2E
    const int code = orvel::shell::run({}, e2e_options());
#else
    const int code = orvel::shell::run();
#endif
    std::fflush(stderr);
    // Command threads may still be running: leave without tearing down what they use.
    _exit(code);
}
