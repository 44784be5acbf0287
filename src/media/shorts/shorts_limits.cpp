#include "media/shorts/shorts_limits.hpp"

#include <algorithm>
#include <cmath>

namespace orvel {

std::uint32_t clamp_shorts_count(std::uint32_t requested) { return std::clamp(requested, kMinShorts, kMaxShorts); }

std::uint32_t clamp_clip_seconds(std::uint32_t requested) {
    return std::clamp(requested, kMinClipSeconds, kMaxClipSeconds);
}

std::uint64_t source_download_limit_seconds(double minutes) {
    // A duration of absurd size must not overflow the conversion; a century is plenty.
    constexpr double kCeiling = 100.0 * 365 * 24 * 3600;
    const double scaled = std::floor(30.0 * std::max(minutes, 10.0));
    return static_cast<std::uint64_t>(std::min(scaled, kCeiling)) + 600;
}

std::chrono::milliseconds source_download_limit(double minutes) {
    return std::chrono::seconds(source_download_limit_seconds(minutes));
}

}  // namespace orvel
