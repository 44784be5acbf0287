#include "shell/navigation.hpp"

#include <string>

#include "shell/context.hpp"

namespace orvel::shell {

bool is_local_page(std::string_view uri) {
    return uri.starts_with(std::string(kAppOrigin) + "/");
}

NavigationVerdict decide_navigation(const PermissionSet& set, std::string_view uri, bool new_window) {
    if (new_window) return opener_scope_allows(set, uri) ? NavigationVerdict::open_externally : NavigationVerdict::refuse;
    return is_local_page(uri) ? NavigationVerdict::allow : NavigationVerdict::refuse;
}

}  // namespace orvel::shell
