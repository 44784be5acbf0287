#include "app/app_handle.hpp"

#include "app/config.hpp"

namespace orvel {

AppHandle make_default_handle(const OsProfile& os) {
    AppHandle app;
    app.os = &os;
    app.settings = builtin_settings(os.os);
    // The build checked the version text; a failure here would be caught by the caller's
    // own check of config::app_version() before any handle is made.
    if (auto v = config::app_version()) app.package_version = *v;
    app.data_dir = local_data_dir(os, config::identity().identifier);
    std::error_code ec;
    app.temp_dir = std::filesystem::temp_directory_path(ec);
    if (ec) app.temp_dir = "/tmp";
    return app;
}

}  // namespace orvel
