#include "shell/rendering.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string_view>

namespace orvel::shell {
namespace {

// The feature's state in `settings`, or nothing when this WebKit does not have it.
std::optional<bool> feature_state(WebKitSettings* settings, std::string_view identifier) {
    WebKitFeatureList* all = webkit_settings_get_all_features();
    std::optional<bool> state;
    for (gsize i = 0; i < webkit_feature_list_get_length(all); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(all, i);
        if (identifier == webkit_feature_get_identifier(feature))
            state = webkit_settings_get_feature_enabled(settings, feature);
    }
    webkit_feature_list_unref(all);
    return state;
}

TEST(Rendering, TheWindowComposesOnlyWhatChanged) {
    WebKitSettings* settings = webkit_settings_new();
    const auto before = feature_state(settings, "UseDamagingInformationForCompositing");
    if (!before) GTEST_SKIP() << "this WebKit composes whole frames only";
    EXPECT_FALSE(*before);  // off by default, so the setting is what turns it on
    apply_rendering_settings(settings);
    EXPECT_EQ(feature_state(settings, "UseDamagingInformationForCompositing"), std::optional(true));
    g_object_unref(settings);
}

TEST(Rendering, SetFeatureTurnsOneFeatureEitherWayAndReportsAnUnknownOne) {
    WebKitSettings* settings = webkit_settings_new();
    ASSERT_TRUE(set_feature(settings, "AcceleratedCompositing", false));
    EXPECT_EQ(feature_state(settings, "AcceleratedCompositing"), std::optional(false));
    ASSERT_TRUE(set_feature(settings, "AcceleratedCompositing", true));
    EXPECT_EQ(feature_state(settings, "AcceleratedCompositing"), std::optional(true));
    EXPECT_FALSE(set_feature(settings, "NoSuchFeature", true));
    g_object_unref(settings);
}

}  // namespace
}  // namespace orvel::shell

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
