#include "shell/application.hpp"

namespace orvel::shell {
namespace {

// A later launch activates the running copy.
void on_activate(GApplication*, gpointer data) {
    const auto& shell = *static_cast<Shell*>(data);
    if (shell.app.find_window) handle_relaunch(shell.app, *shell.handle->os);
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
    if (!g_application_register(app, nullptr, &error))
        return err("cannot register the application " + id + ": " + take_message(error));
    if (!g_application_get_is_remote(app)) return Claim::first_copy;

    g_application_activate(app);
    // The activation is only queued; the process ends right after this.
    if (GDBusConnection* bus = g_application_get_dbus_connection(app);
        bus && !g_dbus_connection_flush_sync(bus, nullptr, &error))
        return err("cannot hand over to the running copy: " + take_message(error));
    return Claim::handed_over;
}

}  // namespace orvel::shell
