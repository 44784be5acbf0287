#pragma once
// Serves the embedded page files on the app scheme.

#include <webkit2/webkit2.h>

#include "shell/context.hpp"

namespace orvel::shell {

void register_app_scheme(WebKitWebContext* web_context, const AppContext& context);

}  // namespace orvel::shell
