#pragma once
// How the web view draws. Without a GPU WebKit composites in software, where every frame
// that redraws the whole window (with its live backdrop blurs) costs a large share of a core;
// drawing only what changed makes a small change, a flowing gradient or a progress bar,
// cost a small part of that.

#include <webkit2/webkit2.h>

#include <string_view>

namespace orvel::shell {

// Turns the web view feature `identifier` on or off; false when this WebKit has no such feature.
bool set_feature(WebKitSettings* settings, std::string_view identifier, bool enabled);

// The settings every window of the application draws with: composition limited to the damaged
// regions. A WebKit without that feature draws as it always did.
void apply_rendering_settings(WebKitSettings* settings);

}  // namespace orvel::shell
