#include "shell/application.hpp"

namespace orvel::shell {
namespace {

// A later launch activates the running copy.
void on_activate(GApplication*, gpointer data) {
    const auto& shell = *static_cast<Shell*>(data);
    if (shell.app.find_window) handle_relaunch(shell.app, *shell.handle->os);
}

constexpr int kRegisterTries = 10;
constexpr gulong kRegisterPauseUs = 50'000;

// The bus's answers when the copy that held the name ended before it answered.
bool running_copy_went_away(const GError* error) {
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
}

std::string take_message(GError* error) {
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    return message;
}

}  // namespace

Result<Claim> claim_application(Shell& shell) {
    const std::string id(shell.context.identity->identifier);
    if (!g_application_id_is_valid(id.c_str())) return err("the application id " + id + " is not valid");
    shell.application = gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    GApplication* app = G_APPLICATION(shell.application);
    g_signal_connect(app, "activate", G_CALLBACK(on_activate), &shell);
    GError* error = nullptr;
    // A copy that is quitting still holds the name while it no longer answers; it leaves
    // this launch's question unanswered when it ends, and the name free. Asked again, this
    // launch is the first copy.
    for (int tries = 1; !g_application_register(app, nullptr, &error); ++tries) {
        if (tries == kRegisterTries || !running_copy_went_away(error))
            return err("cannot register the application " + id + ": " + take_message(error));
        g_clear_error(&error);
        g_usleep(kRegisterPauseUs);
    }
    if (!g_application_get_is_remote(app)) return Claim::first_copy;

    g_application_activate(app);
    // The activation is only queued; the process ends right after this.
    if (GDBusConnection* bus = g_application_get_dbus_connection(app);
        bus && !g_dbus_connection_flush_sync(bus, nullptr, &error))
        return err("cannot hand over to the running copy: " + take_message(error));
    return Claim::handed_over;
}

}  // namespace orvel::shell
