#include "shell/navigation.hpp"

#include <gtest/gtest.h>

namespace orvel::shell {
namespace {

TEST(Navigation, OnlyTheEmbeddedPageLoadsAndNewWindowsGoToTheOpenerWithinItsScope) {
    auto set = build_permission_set(builtin_permission_data());
    ASSERT_TRUE(set.ok());
    using V = NavigationVerdict;
    struct Case {
        const char* uri;
        bool new_window;
        V verdict;
    };
    const Case cases[] = {
        {"orvel://localhost/index.html", false, V::allow},
        {"orvel://localhost/assets/x.js", false, V::allow},
        {"orvel://localhost.evil/index.html", false, V::refuse},
        {"orvel://other/index.html", false, V::refuse},
        {"https://www.youtube.com/", false, V::refuse},
        {"file:///etc/passwd", false, V::refuse},
        {"about:blank", false, V::refuse},
        {"", false, V::refuse},
        {"https://www.youtube.com/", true, V::open_externally},
        {"mailto:a@b.c", true, V::open_externally},
        {"tel:123", true, V::open_externally},
        {"file:///etc/passwd", true, V::refuse},
        {"orvel://localhost/index.html", true, V::refuse},
        {"javascript:alert(1)", true, V::refuse},
    };
    for (const auto& c : cases) EXPECT_EQ(decide_navigation(*set, c.uri, c.new_window), c.verdict) << c.uri;
}

}  // namespace
}  // namespace orvel::shell
