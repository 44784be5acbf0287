// The folder (or file) picker: a modal chooser over the main window; the answer waits for
// the user without holding up the main loop.

#include <nlohmann/json.hpp>

#include "shell/plugins.hpp"
#include "wire/records.hpp"

namespace orvel::shell {
namespace {

struct Pending {
    Responder respond;
    bool multiple;
};

void on_response(GtkDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    std::string answer = "null";
    if (response == GTK_RESPONSE_ACCEPT) {
        nlohmann::json paths = nlohmann::json::array();
        GSList* files = gtk_file_chooser_get_filenames(chooser);
        for (GSList* f = files; f; f = f->next) {
            paths.push_back(static_cast<const char*>(f->data));
        }
        g_slist_free_full(files, g_free);
        if (pending->multiple) {
            answer = paths.dump();
        } else if (!paths.empty()) {
            answer = paths[0].dump();
        }
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
    pending->respond(answer);
}

bool flag(const nlohmann::json& args, const char* key) {
    const auto it = args.find(key);
    return it != args.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

void dialog_open(Shell& shell, const nlohmann::json& args, Responder respond) {
    const bool directory = flag(args, "directory"), multiple = flag(args, "multiple");
    const auto title_it = args.find("title");
    const std::string title = title_it != args.end() && title_it->is_string() ? title_it->get<std::string>()
                              : directory                                     ? "폴더 선택"
                                                                              : "파일 선택";
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title.c_str(), shell.window,
        directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "취소",
        GTK_RESPONSE_CANCEL, "선택", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
    if (const auto it = args.find("defaultPath"); it != args.end() && it->is_string()) {
        const std::string path = it->get<std::string>();
        if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), path.c_str());
        } else {
            gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), path.c_str());
        }
    }
    auto* pending = new Pending{std::move(respond), multiple};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    gtk_widget_show(dialog);
}

}  // namespace orvel::shell
