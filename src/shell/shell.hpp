#pragma once
// The running desktop application: the context, the main window and its web view, the
// bridge's outbox and the handle the commands get. Created once in run() and kept until
// the process ends, since command threads may still hold it.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "app/app_handle.hpp"
#include "shell/context.hpp"
#include "shell/handlers.hpp"
#include "shell/outbox.hpp"

namespace orvel::shell {

struct Shell {
    explicit Shell(AppContext c) : context(std::move(c)) {}

    AppContext context;
    std::shared_ptr<AppHandle> handle;
    GtkApplication* application = nullptr;  // one copy per user session
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    GdkPixbuf* icon = nullptr;
    Outbox outbox;
    std::uint64_t page_load = 1;  // main thread only
    ShellApp app;
    int exit_code = 0;
    // Set only by the benchmarks: runs once the web view exists, before the page loads.
    std::function<void(Shell&)> before_load;
};

}  // namespace orvel::shell
