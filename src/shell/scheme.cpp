#include "shell/scheme.hpp"

#include <string>

namespace orvel::shell {
namespace {

void finish(WebKitURISchemeRequest* request, int status, std::string body, std::string_view mime) {
    auto* heap = new std::string(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(heap->data(), heap->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, heap);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(heap->size()));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, std::string(mime).c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto& context = *static_cast<const AppContext*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const EmbeddedAsset* asset = find_asset(context.assets, path ? path : "");
    if (!asset) return finish(request, 404, "not found", "text/plain; charset=utf-8");
    auto body = decompress_asset(*asset);
    if (!body) return finish(request, 500, body.error(), "text/plain; charset=utf-8");
    finish(request, 200, std::move(*body), mime_type_for(asset->path));
}

}  // namespace

void register_app_scheme(WebKitWebContext* web_context, const AppContext& context) {
    const std::string scheme(kAppScheme);
    webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), serve, const_cast<AppContext*>(&context),
                                           nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(web_context),
                                                          scheme.c_str());
}

}  // namespace orvel::shell
