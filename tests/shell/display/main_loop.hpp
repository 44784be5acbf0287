#pragma once
// Waiting on the main loop in the display tests.

#include <glib.h>

namespace orvel::shell::testing {

// Runs `loop` until something quits it, or for at most `seconds`, so that a view that never
// answers fails its test instead of hanging it. True when it was quit in time.
inline bool run_loop_at_most(GMainLoop* loop, guint seconds) {
    struct Limit {
        GMainLoop* loop;
        bool passed = false;
    } limit{loop};
    const guint source = g_timeout_add_seconds(
        seconds,
        +[](gpointer data) {
            auto& l = *static_cast<Limit*>(data);
            l.passed = true;
            g_main_loop_quit(l.loop);
            return G_SOURCE_REMOVE;
        },
        &limit);
    g_main_loop_run(loop);
    if (!limit.passed) g_source_remove(source);
    return !limit.passed;
}

}  // namespace orvel::shell::testing
