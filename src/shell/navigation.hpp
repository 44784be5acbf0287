#pragma once
// Only the embedded page may be shown, in the main frame or in any frame: everything else
// is refused, and a link the page would open in a new window goes to the system opener
// when the opener's scope allows it.

#include <string_view>

#include "shell/permissions.hpp"

namespace orvel::shell {

enum class NavigationVerdict { allow, refuse, open_externally };

// True for an address of the embedded page.
bool is_local_page(std::string_view uri);

NavigationVerdict decide_navigation(const PermissionSet& set, std::string_view uri, bool new_window);

}  // namespace orvel::shell
