#include "shell/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "app/app_handle.hpp"
#include "base/text.hpp"
#include "shell/application.hpp"
#include "shell/bridge.hpp"
#include "shell/main_window.hpp"
#include "shell/setup_app.hpp"
#include "shell/shortcuts.hpp"
#include "shell/theme.hpp"

namespace orvel::shell {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;
constexpr int kStartFailed = 101;

int fail_start(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    return kStartFailed;
}

struct ContextJob {
    std::optional<Result<AppContext>> result;
};

void* build_on_thread(void* data) {
    static_cast<ContextJob*>(data)->result.emplace(build_context(embedded_assets()));
    return nullptr;
}

// build_context on its own thread with an 8 MiB stack; nothing else runs meanwhile.
Result<AppContext> build_context_on_thread() {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kContextStack);
    ContextJob job;
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, build_on_thread, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) return err("cannot create the context thread with an 8 MiB stack: " + text::os_error(rc));
    pthread_join(thread, nullptr);
    if (!job.result || !*job.result)
        return err("building the application context failed: " +
                   (job.result ? job.result->error() : std::string("no result")));
    return std::move(*job.result);
}

GdkPixbuf* icon_pixbuf(const AppContext& context) {
    return gdk_pixbuf_new_from_data(context.icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, kIconSize, kIconSize,
                                    kIconSize * 4, nullptr, nullptr);
}

ShellApp shell_app(Shell& shell) {
    return {
        .find_window = [&shell](std::string_view label) -> std::optional<WindowOps> {
            if (!shell.window || label != shell.context.window->label) return std::nullopt;
            return window_ops(shell.window);
        },
        .exit =
            [&shell](int code) {
                shell.exit_code = code;
                gtk_main_quit();
            },
    };
}

}  // namespace

int run(std::function<void(Shell&)> before_load, const RunOptions& options) {
    auto context = build_context_on_thread();
    if (!context) return fail_start(context.error());

    if (!gtk_init_check(nullptr, nullptr)) return fail_start("running the application failed: cannot open the display");
    prefer_dark_theme();

    // Lives until the process ends: command threads may still emit or answer after a quit.
    auto* shell = new Shell(std::move(*context));
    g_set_prgname(std::string(shell->context.identity->identifier).c_str());
    g_set_application_name(std::string(shell->context.identity->product_name).c_str());
    shell->handle = std::make_shared<AppHandle>(make_default_handle(native_os_profile()));
    if (!options.settings_override.empty()) {
        auto settings = apply_settings_overrides(shell->handle->settings, options.settings_override);
        if (!settings) return fail_start("building the application context failed: " + settings.error());
        shell->handle->settings = std::move(*settings);
    }
    shell->handle->on_emit = [shell](std::string_view event, const std::string& payload) {
        emit_to_page(*shell, event, payload);
    };
    auto claim = claim_application(*shell);
    if (!claim) return fail_start("running the application failed: " + claim.error());
    if (*claim == Claim::handed_over) return 0;

    shell->icon = icon_pixbuf(shell->context);
    shell->app = shell_app(*shell);
    shell->before_load = std::move(before_load);

    if (auto window = create_main_window(*shell, options.automation); !window)
        return fail_start("running the application failed: " + window.error());
    gtk_application_add_window(shell->application, shell->window);
    if (auto setup = setup_app(*shell); !setup) return fail_start("the start-up hook failed: " + setup.error());
    install_shortcuts(*shell);

    gtk_main();
    return shell->exit_code;
}

}  // namespace orvel::shell
