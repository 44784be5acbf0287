// Test helper: a running copy that quits just as a new launch asks it something. It takes
// the application's name on the session bus, prints "ready" and, at the first call that
// reaches it, ends at once without answering, as a copy does whose quit is under way.
//
//   vanishing_copy NAME

#include <gio/gio.h>
#include <unistd.h>

#include <cstdio>

namespace {

GDBusMessage* on_message(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        std::printf("asked %s.%s\n", g_dbus_message_get_interface(message), g_dbus_message_get_member(message));
        std::fflush(stdout);
        _exit(0);
    }
    return message;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !g_dbus_is_name(argv[1])) {
        std::fprintf(stderr, "usage: vanishing_copy NAME\n");
        return 2;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "vanishing_copy: no session bus: %s\n", error->message);
        return 1;
    }
    g_dbus_connection_add_filter(bus, on_message, nullptr, nullptr);
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "RequestName", g_variant_new("(su)", argv[1], 4u /* DO_NOT_QUEUE */),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!reply) {
        std::fprintf(stderr, "vanishing_copy: cannot ask for %s: %s\n", argv[1], error->message);
        return 1;
    }
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    if (result != 1 /* PRIMARY_OWNER */) {
        std::fprintf(stderr, "vanishing_copy: %s is taken\n", argv[1]);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
