#include "updates/app_update_check.hpp"

#include "updates/version_document.hpp"

namespace orvel {

Result<AppUpdateStatus> check_app_update(const AppHandle& app) {
    const std::string current = app.package_version.render();
    auto document = fetch_app_version_json(app.settings);
    if (!document) return std::move(document).take_error();
    const nlohmann::json entry = select_version_entry(*document, *app.os);
    if (!entry.is_object()) return AppUpdateStatus{current, current, false, ""};
    auto offered = parse_entry_version(entry);
    if (!offered) return std::move(offered).take_error();
    return AppUpdateStatus{current, offered->text, is_newer(offered->version, app.package_version),
                           string_field(entry, "release_notes_url")};
}

}  // namespace orvel
