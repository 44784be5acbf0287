#include "shell/rendering.hpp"

namespace orvel::shell {

bool set_feature(WebKitSettings* settings, std::string_view identifier, bool enabled) {
    WebKitFeatureList* all = webkit_settings_get_all_features();
    bool found = false;
    for (gsize i = 0; i < webkit_feature_list_get_length(all) && !found; ++i) {
        WebKitFeature* feature = webkit_feature_list_get(all, i);
        if (identifier != webkit_feature_get_identifier(feature)) continue;
        webkit_settings_set_feature_enabled(settings, feature, enabled);
        found = true;
    }
    webkit_feature_list_unref(all);
    return found;
}

void apply_rendering_settings(WebKitSettings* settings) {
    set_feature(settings, "UseDamagingInformationForCompositing", true);
}

}  // namespace orvel::shell
