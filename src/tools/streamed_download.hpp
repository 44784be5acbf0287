#pragma once
// Streams one file to disk while reporting "setup-progress" to the page.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "base/result.hpp"

namespace orvel {

// GETs `url` into `dest` (replaced when present), whatever the HTTP status. Running
// reports carry `step` and messages that begin with `label`; a final report follows, then
// a pause of 400 ms. A body announced or grown past `max_bytes` stops the transfer with
// too_large_text, since the caller reads the file back whole to verify it. On failure the
// partly written file stays.
Status download_with_progress(const AppHandle& app, const std::string& url, const std::filesystem::path& dest,
                              std::string_view step, std::string_view label, std::uint64_t max_bytes);

}  // namespace orvel
