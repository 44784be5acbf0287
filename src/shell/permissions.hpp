#pragma once
// The permission set of the main window: which "plugin:" operation keys the page may call,
// from which window, and the opener's web-address scope. Built once at start-up and only
// read afterwards, from any thread.

#include <glib.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace orvel::shell {

// The set as written at build time (generated from config/permissions.json).
struct PermissionData {
    std::span<const std::string_view> keys;  // sorted, unique
    std::span<const std::string_view> windows;
    bool local_only;
    std::span<const std::string_view> opener_allow, opener_deny;
};
const PermissionData& builtin_permission_data();

using Pattern = std::shared_ptr<GPatternSpec>;

struct Grant {
    std::string key;
    std::vector<Pattern> windows;
    bool local_only;
};

struct PermissionSet {
    std::vector<Grant> grants;  // sorted by key
    std::vector<Pattern> opener_allow, opener_deny;
};

// Compiles every grant's window patterns and the opener's scope.
Result<PermissionSet> build_permission_set(const PermissionData& data);

// Who is calling: the web view's window label, and whether the page is the embedded one.
struct Caller {
    std::string_view window_label;
    bool local_origin;
};

inline constexpr std::string_view kPluginPrefix = "plugin:";
bool is_plugin_key(std::string_view name);

// Passes when a grant for `key` covers the caller; otherwise the not-allowed error.
Status check_permission(const PermissionSet& set, std::string_view key, const Caller& caller);

// The opener's global scope: some allowed entry matches and no denied one does.
bool opener_scope_allows(const PermissionSet& set, std::string_view url);

}  // namespace orvel::shell
