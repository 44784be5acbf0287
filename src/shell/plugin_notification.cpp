// Desktop notifications through libnotify. The desktop asks no permission of its own, so
// the page's permission questions are answered "granted"; a notification that cannot be
// shown (no notification service) is ignored.

#include <libnotify/notify.h>

#include <mutex>
#include <system_error>
#include <thread>

#include "shell/plugins.hpp"

namespace orvel::shell {
namespace {

std::mutex notify_mutex;

std::string text_of(const nlohmann::json& options, const char* key) {
    const auto it = options.find(key);
    return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void notification_is_permission_granted(Shell&, const nlohmann::json&, Responder respond) {
    respond(std::string("true"));
}

void notification_request_permission(Shell&, const nlohmann::json&, Responder respond) {
    respond(std::string("\"granted\""));
}

void notification_notify(Shell& shell, const nlohmann::json& args, Responder respond) {
    const auto options_it = args.find("options");
    const nlohmann::json options = options_it != args.end() && options_it->is_object() ? *options_it : args;
    const std::string title = text_of(options, "title"), body = text_of(options, "body");
    const std::string app_name(shell.context.identity->product_name);
    // libnotify talks to the service with blocking D-Bus calls; off the main thread, and
    // one at a time.
    try {
        std::thread([title, body, app_name] {
            std::lock_guard lock(notify_mutex);
            if (!notify_is_initted() && !notify_init(app_name.c_str())) return;
            NotifyNotification* n =
                notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(), nullptr);
            GError* error = nullptr;
            if (!notify_notification_show(n, &error)) g_clear_error(&error);
            g_object_unref(n);
        }).detach();
    } catch (const std::system_error& e) {
        // Thrown into the web view's callback it would end the process.
        return respond(err(thread_start_error_text(e)));
    }
    respond(std::string("null"));
}

}  // namespace orvel::shell
