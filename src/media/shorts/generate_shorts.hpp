#pragma once
// The `generate_shorts` command: one video cut into up to ten vertical 1080x1920 clips.

#include <string>

#include "app/app_handle.hpp"
#include "base/result.hpp"
#include "media/shorts/shorts_limits.hpp"
#include "wire/records.hpp"

namespace orvel {

// Probes the video, picks the ranges, downloads one source into the job's own folder in
// the temporary folder, encodes each range there and places the clips in the output folder
// together. Answers "{n}개 생성".
Result<std::string> generate_shorts(const AppHandle& app, const ShortsOptions& opts, const ShortsLimits& limits = {});

}  // namespace orvel
