#include "shell/permissions.hpp"

#include <algorithm>

namespace orvel::shell {
namespace {

Result<Pattern> compile(std::string_view glob) {
    if (glob.empty()) return err("empty permission pattern");
    return Pattern(g_pattern_spec_new(std::string(glob).c_str()), g_pattern_spec_free);
}

bool matches(const Pattern& p, std::string_view text) {
    const std::string s(text);
    return g_pattern_spec_match_string(p.get(), s.c_str());
}

bool any_match(const std::vector<Pattern>& ps, std::string_view text) {
    return std::any_of(ps.begin(), ps.end(), [&](const Pattern& p) { return matches(p, text); });
}

Result<std::vector<Pattern>> compile_all(std::span<const std::string_view> globs) {
    std::vector<Pattern> out;
    for (auto g : globs) {
        auto p = compile(g);
        if (!p) return std::move(p).take_error();
        out.push_back(std::move(*p));
    }
    return out;
}

}  // namespace

Result<PermissionSet> build_permission_set(const PermissionData& data) {
    PermissionSet set;
    for (auto key : data.keys) {
        // Each grant compiles its own window patterns, once, here.
        auto windows = compile_all(data.windows);
        if (!windows) return std::move(windows).take_error();
        set.grants.push_back({std::string(key), std::move(*windows), data.local_only});
    }
    std::sort(set.grants.begin(), set.grants.end(), [](const Grant& a, const Grant& b) { return a.key < b.key; });
    auto allow = compile_all(data.opener_allow);
    if (!allow) return std::move(allow).take_error();
    auto deny = compile_all(data.opener_deny);
    if (!deny) return std::move(deny).take_error();
    set.opener_allow = std::move(*allow);
    set.opener_deny = std::move(*deny);
    return set;
}

bool is_plugin_key(std::string_view name) { return name.starts_with(kPluginPrefix); }

Status check_permission(const PermissionSet& set, std::string_view key, const Caller& caller) {
    const auto it = std::lower_bound(set.grants.begin(), set.grants.end(), key,
                                     [](const Grant& g, std::string_view k) { return g.key < k; });
    const std::string k(key);
    if (it == set.grants.end() || it->key != key) return err(k + " not allowed: no permission grants it");
    if (!any_match(it->windows, caller.window_label))
        return err(k + " not allowed on window \"" + std::string(caller.window_label) + "\"");
    if (it->local_only && !caller.local_origin) return err(k + " not allowed from a page that is not the local one");
    return {};
}

bool opener_scope_allows(const PermissionSet& set, std::string_view url) {
    return any_match(set.opener_allow, url) && !any_match(set.opener_deny, url);
}

}  // namespace orvel::shell
