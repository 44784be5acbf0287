#include "shell/script_dialog.hpp"

namespace orvel::shell {
namespace {

// The page's script waits for the answer; the main loop keeps running meanwhile.
void on_response(GtkDialog* box, gint response, gpointer data) {
    auto* question = static_cast<WebKitScriptDialog*>(data);
    webkit_script_dialog_confirm_set_confirmed(question, response == GTK_RESPONSE_OK);
    webkit_script_dialog_close(question);
    webkit_script_dialog_unref(question);
    gtk_widget_destroy(GTK_WIDGET(box));
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* question, gpointer data) {
    if (webkit_script_dialog_get_dialog_type(question) != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
    GtkWindow* window = static_cast<Shell*>(data)->window;
    GtkWidget* box = gtk_message_dialog_new(window, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                            webkit_script_dialog_get_message(question));
    gtk_window_set_title(GTK_WINDOW(box), gtk_window_get_title(window));
    gtk_dialog_add_buttons(GTK_DIALOG(box), "취소", GTK_RESPONSE_CANCEL, "확인", GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    g_signal_connect(box, "response", G_CALLBACK(on_response), webkit_script_dialog_ref(question));
    gtk_window_present(GTK_WINDOW(box));
    return TRUE;
}

}  // namespace

void install_script_dialogs(Shell& shell) {
    g_signal_connect(shell.view, "script-dialog", G_CALLBACK(on_script_dialog), &shell);
}

}  // namespace orvel::shell
