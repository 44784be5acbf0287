#include "updates/check_app_update.hpp"

#include "updates/version_document.hpp"

namespace orvel {

Result<AppUpdateStatus> app_update_status(const nlohmann::json& document, const OsProfile& os,
                                          const SemVer& current_version) {
    const std::string current = current_version.render();
    const nlohmann::json entry = select_version_entry(document, os);
    if (!entry.is_object()) return AppUpdateStatus{current, current, false, ""};
    auto offered = parse_entry_version(entry);
    if (!offered) return std::move(offered).take_error();
    return AppUpdateStatus{current, offered->text, is_newer(offered->version, current_version),
                           string_field(entry, "release_notes_url")};
}

Result<AppUpdateStatus> check_app_update(const AppHandle& app) {
    auto document = fetch_app_version_json(app.settings);
    if (!document) return std::move(document).take_error();
    return app_update_status(*document, *app.os, app.package_version);
}

}  // namespace orvel
