#include "shell/plugins.hpp"
#include "wire/records.hpp"

namespace orvel::shell {
namespace {

void on_text(GtkClipboard*, const gchar* text, gpointer data) {
    std::unique_ptr<Responder> respond(static_cast<Responder*>(data));
    (*respond)(wire::json_string(text ? text : ""));
}

}  // namespace

void clipboard_read_text(Shell&, const nlohmann::json&, Responder respond) {
    gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), on_text, new Responder(std::move(respond)));
}

}  // namespace orvel::shell
