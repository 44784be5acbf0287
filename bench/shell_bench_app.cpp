// The real application with the page probe, for the shell benchmark:
//
//   orvel_shell_bench            runs the application; prints {"kind":"paint",...} at the
//                                page's first paint
//   orvel_shell_bench --events   then counts the page's frames for 2 s with nothing
//                                delivered, and from a worker thread emits through the
//                                application's own event path (AppHandle::emit): 10,000 events
//                                in one burst, then 5,000 a second for 3 s; prints each report
//                                as the page saw it and quits
//   orvel_shell_bench --events --still   the same with the page's animations stopped
//   orvel_shell_bench --composited   the application as it is, but drawn with the GL compositor
//                                whatever the GL renderer (the idle-CPU benchmark's comparison)
//   orvel_shell_bench --composited --feature NAME=0|1   the same with one web view feature set

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "page_probe.hpp"
#include "shell/rendering.hpp"
#include "shell/run.hpp"
#include "shell/shell.hpp"

namespace {

using namespace orvel;
using namespace std::chrono_literals;

struct Phase {
    const char* name;
    int count;
    int per_second;  // 0: all at once
};

constexpr Phase kPhases[] = {{"burst", 10'000, 0}, {"sustained", 15'000, 5'000}};

// The page's reports, handed from the main thread to the worker.
struct Reports {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::string> queue;

    void push(const std::string& r) {
        std::lock_guard lock(mutex);
        queue.push_back(r);
        ready.notify_one();
    }
    bool pop(std::string& out, std::chrono::seconds limit) {
        std::unique_lock lock(mutex);
        if (!ready.wait_for(lock, limit, [this] { return !queue.empty(); })) return false;
        out = std::move(queue.front());
        queue.pop_front();
        return true;
    }
};

double epoch_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

std::string payload(const Phase& phase, int seq) {
    char text[160];
    std::snprintf(text, sizeof text, R"({"phase":"%s","n":%d,"seq":%d,"t":%.3f})", phase.name, phase.count, seq,
                  epoch_ms());
    return text;
}

void on_main_thread(shell::Shell& shell, void (*job)(shell::Shell&)) {
    struct Job {
        shell::Shell& shell;
        void (*job)(shell::Shell&);
    };
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto* j = static_cast<Job*>(data);
            j->job(j->shell);
            delete j;
            return G_SOURCE_REMOVE;
        },
        new Job{shell, job});
}

void ask_for_report(shell::Shell& shell) {
    webkit_web_view_evaluate_javascript(shell.view, "window.__benchReport && window.__benchReport()", -1, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void count_idle_frames(shell::Shell& shell) { bench::count_frames(shell.view, bench::kIdleFramesMs); }

void quit(shell::Shell& shell) { shell.app.exit(0); }

void run_phases(shell::Shell& shell, Reports& reports) {
    std::this_thread::sleep_for(1s);  // the page's own start-up calls settle first
    on_main_thread(shell, count_idle_frames);
    std::string idle;
    bench::print_line(reports.pop(idle, 10s) ? idle : R"({"kind":"frames","frames":0})");
    for (const Phase& phase : kPhases) {
        const double start_ms = epoch_ms();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < phase.count; ++i) {
            if (phase.per_second)
                std::this_thread::sleep_until(start + std::chrono::nanoseconds(1'000'000'000LL * i / phase.per_second));
            shell.handle->emit("bench", payload(phase, i));
        }
        const double end_ms = epoch_ms();
        std::string report;
        if (!reports.pop(report, 15s)) {
            on_main_thread(shell, ask_for_report);
            if (!reports.pop(report, 5s)) report = R"({"kind":"events","received":0})";
        }
        char times[96];
        std::snprintf(times, sizeof times, R"(,"emitStartMs":%.3f,"emitEndMs":%.3f})", start_ms, end_ms);
        report.pop_back();
        bench::print_line(report + times);
        std::this_thread::sleep_for(500ms);
    }
    on_main_thread(shell, quit);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--composited") == 0) {
        // --composited --feature NAME=0|1: with one of the web view's features turned off or on.
        static std::string feature = argc > 3 && std::strcmp(argv[2], "--feature") == 0 ? argv[3] : "";
        const int code = shell::run([](shell::Shell& shell) {
            shell::set_drawing(shell.view, shell::Drawing::composited);
            if (const auto eq = feature.find('='); eq != std::string::npos)
                shell::set_feature(webkit_web_view_get_settings(shell.view), feature.substr(0, eq),
                                   feature.substr(eq + 1) == "1");
        });
        std::fflush(stdout);
        _exit(code);
    }
    const bool events = argc > 1 && std::strcmp(argv[1], "--events") == 0;
    const bool still = argc > 2 && std::strcmp(argv[2], "--still") == 0;
    static Reports reports;
    const int code = shell::run([events, still](shell::Shell& shell) {
        auto on_report = [&shell, events](const std::string& report) {
            static bool started = false;
            if (!bench::is_paint(report)) return reports.push(report);
            if (!events || started) return;
            started = true;
            std::thread(run_phases, std::ref(shell), std::ref(reports)).detach();
        };
        bench::install_probe(webkit_web_view_get_user_content_manager(shell.view), on_report, still);
    });
    std::fflush(stdout);
    _exit(code);
}
