#include "shell/context.hpp"

#include <glib.h>

namespace orvel::shell {

Result<AppContext> build_context(std::span<const EmbeddedAsset> assets) {
    auto version = config::app_version();
    if (!version) return err("the built-in version does not parse: " + version.error());
    const std::string dev(config::dev_url());
    if (!g_uri_is_valid(dev.c_str(), G_URI_FLAGS_NONE, nullptr))
        return err("the development address is not a web address: " + dev);
    auto permissions = build_permission_set(builtin_permission_data());
    if (!permissions) return std::move(permissions).take_error();
    if (!find_asset(assets, "/" + std::string(config::main_window().url)))
        return err("the embedded page has no " + std::string(config::main_window().url));
    return AppContext{&config::identity(), &config::main_window(), *version, assets, icon_rgba(),
                      std::move(*permissions)};
}

std::string start_url(const AppContext& context) {
    return std::string(kAppOrigin) + "/" + std::string(context.window->url);
}

}  // namespace orvel::shell
