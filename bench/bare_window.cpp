// The baseline of the shell and idle-CPU benchmarks: a bare WebKitGTK window showing the
// application's embedded page on the same scheme, at the same size, with the page probe and
// nothing else (no bridge, tray, notifications or data folders of its own). By default every
// call the page makes is refused at once, as the application without its tools and network
// answers the start-up calls, so that both windows show the page in the same state (the
// first-run card).
//
//   orvel_bare_window            prints {"kind":"paint","t_ns":N} at the page's first paint
//   orvel_bare_window --frames   then, a second later, counts the page's frames for 2 s and
//                                prints that report
//   orvel_bare_window --frames --still   the same with the page's animations stopped
//   orvel_bare_window --main     answers as an installed application does, so that the page
//                                shows its main screen
//   orvel_bare_window --progress URL     the main screen with URL on the clipboard: once the
//                                page has looked the video up, it starts the job, which is
//                                never answered, and gets a download-progress event every 100 ms
//   orvel_bare_window --css FILE  adds FILE as a user style sheet, for trying a change of the
//                                page's styles without rebuilding (its !important rules win)
//   orvel_bare_window --feature NAME=0|1  turns one of the web view's features off or on
//   orvel_bare_window --composited  draws with the GL compositor whatever the GL renderer
//   orvel_bare_window --js FILE   runs FILE in the page once it has loaded; with --frames, what
//                                it posts to window.webkit.messageHandlers.bench is printed

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/file_io.hpp"
#include "page_probe.hpp"
#include "shell/context.hpp"
#include "shell/rendering.hpp"
#include "shell/scheme.hpp"

namespace {

using nlohmann::json;

struct Bare {
    WebKitWebView* view = nullptr;
    bool installed = false;
    std::string clipboard;
    bool job_started = false;
    double percent = 0;
};

void run_script(Bare& bare, const std::string& script) {
    webkit_web_view_evaluate_javascript(bare.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void resolve(Bare& bare, std::uint64_t id, bool ok, const json& value) {
    run_script(bare, "window.__ipc.resolve(" + std::to_string(id) + (ok ? ",true," : ",false,") + value.dump() + ")");
}

// What the video lookup of the progress screen answers: enough for the page to enable its button.
json video_info() {
    return {{"title", "Bench video"}, {"duration", 600},     {"thumbnail", ""},  {"uploader", "bench"},
            {"view_count", 1000},     {"max_height", 1080},  {"max_fps", 30},    {"max_abr", 128},
            {"max_vcodec", "H.264"},  {"max_acodec", "AAC"}, {"is_live", false}, {"chapter_count", 0}};
}

gboolean emit_progress(gpointer data) {
    auto& bare = *static_cast<Bare*>(data);
    bare.percent = bare.percent >= 99.9 ? 0 : bare.percent + 0.1;
    const json progress = {{"percent", bare.percent},   {"speed", "5.00MiB/s"},    {"eta", "01:00"},
                           {"total_size", "300.00MiB"}, {"status", "downloading"}, {"message", ""},
                           {"current_part", 0},         {"total_parts", 0}};
    run_script(bare, "window.__ipc.emit(" + json::array({json::array({"download-progress", progress})}).dump() + ")");
    return G_SOURCE_CONTINUE;
}

// The button is enabled a moment after the lookup's answer; pressed until the job starts.
gboolean press_download(gpointer data) {
    auto& bare = *static_cast<Bare*>(data);
    if (bare.job_started) return G_SOURCE_REMOVE;
    run_script(bare, "document.querySelector('.btn-download:not(:disabled)')?.click()");
    return G_SOURCE_CONTINUE;
}

void answer_call(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& bare = *static_cast<Bare*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    const auto call = json::parse(text, nullptr, false);
    g_free(text);
    if (!call.is_object() || !call.contains("id") || !call["id"].is_number_unsigned() || !call["cmd"].is_string())
        return;
    const auto id = call["id"].get<std::uint64_t>();
    const auto cmd = call["cmd"].get<std::string>();
    if (!bare.installed) return resolve(bare, id, false, "bare window");
    if (cmd == "check_binaries_ready") return resolve(bare, id, true, true);
    if (cmd == "plugin:event|listen" || cmd == "plugin:event|unlisten") return resolve(bare, id, true, nullptr);
    if (cmd == "plugin:path|resolve_directory") return resolve(bare, id, true, "/tmp");
    if (cmd == "plugin:clipboard-manager|read_text") return resolve(bare, id, true, bare.clipboard);
    if (cmd == "plugin:notification|is_permission_granted") return resolve(bare, id, true, true);
    if (cmd == "get_video_info" && !bare.clipboard.empty()) {
        resolve(bare, id, true, video_info());
        g_timeout_add(500, press_download, &bare);
        return;
    }
    if (cmd == "download_video" && !bare.job_started) {
        bare.job_started = true;
        g_timeout_add(100, emit_progress, &bare);
        return;
    }
    resolve(bare, id, false, "bare window");
}

// The whole of the file the option names, or nothing after saying why on standard error.
std::optional<std::string> option_file(const char* path) {
    auto text = orvel::read_whole_file(path);
    if (!text) {
        std::fprintf(stderr, "cannot read %s: %s\n", path, text.error().c_str());
        return std::nullopt;
    }
    return std::move(*text);
}

gboolean count_idle_frames(gpointer view) {
    orvel::bench::count_frames(WEBKIT_WEB_VIEW(view), orvel::bench::kIdleFramesMs);
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvel;
    bool frames = false;
    bool still = false;
    bool composited = false;
    const char* css = nullptr;
    const char* js = nullptr;
    std::vector<std::pair<std::string, bool>> features;
    static Bare bare;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0)
            frames = true;
        else if (std::strcmp(argv[i], "--still") == 0)
            still = true;
        else if (std::strcmp(argv[i], "--main") == 0)
            bare.installed = true;
        else if (std::strcmp(argv[i], "--composited") == 0)
            composited = true;
        else if (std::strcmp(argv[i], "--css") == 0 && i + 1 < argc)
            css = argv[++i];
        else if (std::strcmp(argv[i], "--js") == 0 && i + 1 < argc)
            js = argv[++i];
        else if (std::strcmp(argv[i], "--feature") == 0 && i + 1 < argc) {
            const std::string pair = argv[++i];
            const auto eq = pair.find('=');
            features.emplace_back(pair.substr(0, eq), eq != std::string::npos && pair.substr(eq + 1) == "1");
        } else if (std::strcmp(argv[i], "--progress") == 0 && i + 1 < argc) {
            bare.installed = true;
            bare.clipboard = argv[++i];
        }
    }
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 101;
    }
    auto context = shell::build_context(shell::embedded_assets());
    if (!context) {
        std::fprintf(stderr, "%s\n", context.error().c_str());
        return 1;
    }

    WebKitWebContext* web_context = webkit_web_context_new();
    shell::register_app_scheme(web_context, *context);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content, nullptr));
    bare.view = view;
    // Drawn as the application draws; --feature changes that for a comparison.
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    shell::apply_rendering_settings(view);
    if (composited) shell::set_drawing(view, shell::Drawing::composited);
    for (const auto& [name, on] : features) {
        if (!shell::set_feature(settings, name, on)) std::fprintf(stderr, "no feature %s\n", name.c_str());
    }
    if (css) {
        const auto text = option_file(css);
        if (!text) return 1;
        WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(text->c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                                  WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(content, sheet);
        webkit_user_style_sheet_unref(sheet);
    }
    if (js) {
        const auto text = option_file(js);
        if (!text) return 1;
        WebKitUserScript* script = webkit_user_script_new(text->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(answer_call), &bare);
    webkit_user_content_manager_register_script_message_handler(content, "ipc");
    bench::install_probe(
        content,
        [view, frames](const std::string& report) {
            if (!frames) return;
            if (bench::is_paint(report))
                g_timeout_add(1000, count_idle_frames, view);
            else
                bench::print_line(report);
        },
        still);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare");
    gtk_window_set_default_size(GTK_WINDOW(window), context->window->width, context->window->height);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(view, shell::start_url(*context).c_str());
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
