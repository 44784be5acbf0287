#include "shell/permissions.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "commands/dispatch.hpp"

namespace orvel::shell {
namespace {

const PermissionSet& builtin() {
    static const PermissionSet set = [] {
        auto s = build_permission_set(builtin_permission_data());
        EXPECT_TRUE(s.ok()) << s.error();
        return std::move(*s);
    }();
    return set;
}

const Caller kMain{"main", true};

TEST(PermissionSet, GrantsTheHundredAndFifteenKeysByFamily) {
    std::map<std::string, int> by_family;
    for (const auto& g : builtin().grants) {
        ASSERT_TRUE(g.key.starts_with("plugin:")) << g.key;
        const auto bar = g.key.find('|');
        ASSERT_NE(bar, std::string::npos) << g.key;
        ++by_family[g.key.substr(7, bar - 7)];
        EXPECT_EQ(g.windows.size(), 1u);
        EXPECT_TRUE(g.local_only);
    }
    const std::map<std::string, int> expected = {
        {"app", 8},  {"clipboard-manager", 1}, {"dialog", 3}, {"event", 4},     {"image", 5},
        {"menu", 22}, {"notification", 16},    {"opener", 3}, {"path", 8},      {"resources", 1},
        {"tray", 12}, {"webview", 4},          {"window", 28},
    };
    EXPECT_EQ(by_family, expected);
    EXPECT_EQ(builtin().grants.size(), 115u);
}

TEST(PermissionSet, AllowsOnlyWhatIsGranted) {
    struct Case {
        const char* key;
        bool allowed;
    };
    const Case cases[] = {
        {"plugin:clipboard-manager|read_text", true},
        {"plugin:clipboard-manager|write_text", false},
        {"plugin:clipboard-manager|read_image", false},
        {"plugin:window|inner_size", true},
        {"plugin:window|internal_toggle_maximize", true},
        {"plugin:window|set_size", false},
        {"plugin:window|close", false},
        {"plugin:window|hide", false},
        {"plugin:webview|create_webview", false},
        {"plugin:dialog|message", true},
        {"plugin:dialog|open", true},
        {"plugin:event|listen", true},
        {"plugin:event|unlisten", true},
        {"plugin:path|resolve_directory", true},
        {"plugin:notification|notify", true},
        {"plugin:notification|request_permission", true},
        {"plugin:opener|open_path", true},
        {"plugin:fs|read_file", false},
        {"plugin:app|hide", false},
        // Keys match exactly.
        {"plugin:Dialog|open", false},
        {"plugin:dialog|open ", false},
        {"plugin:dialog", false},
    };
    for (const auto& c : cases) {
        const auto r = check_permission(builtin(), c.key, kMain);
        EXPECT_EQ(r.ok(), c.allowed) << c.key;
        if (!r.ok()) {
            EXPECT_NE(r.error().find("not allowed"), std::string::npos) << r.error();
        }
    }
}

TEST(PermissionSet, RefusesEveryKeyForAnotherWindowOrARemotePage) {
    for (const auto& g : builtin().grants) {
        EXPECT_TRUE(check_permission(builtin(), g.key, kMain).ok()) << g.key;
        for (const char* label : {"main2", "Main", "", "settings", "mai"}) {
            EXPECT_FALSE(check_permission(builtin(), g.key, Caller{label, true}).ok()) << g.key << " " << label;
        }
        EXPECT_FALSE(check_permission(builtin(), g.key, Caller{"main", false}).ok()) << g.key;
    }
}

TEST(PermissionSet, TheCommandsAreNotPluginKeys) {
    for (auto name : command_names()) EXPECT_FALSE(is_plugin_key(name)) << name;
    EXPECT_TRUE(is_plugin_key("plugin:dialog|open"));
    EXPECT_FALSE(is_plugin_key("Plugin:dialog|open"));
}

TEST(OpenerScope, AllowsMailTelephoneAndWebAddressesOnly) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"mailto:someone@example.com", true},
        {"tel:+821012345678", true},
        {"http://example.com/", true},
        {"https://www.youtube.com/watch?v=x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"HTTPS://example.com", false},
        {" https://example.com", false},
        {"ftp://example.com", false},
        {"orvel://localhost/index.html", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(opener_scope_allows(builtin(), c.url), c.allowed) << c.url;
}

}  // namespace
}  // namespace orvel::shell
