#pragma once
// The bounds the shorts job works within: how many clips, how long each, and how long each
// tool run may take.

#include <chrono>
#include <cstdint>

namespace orvel {

inline constexpr std::uint32_t kMinShorts = 1, kMaxShorts = 10;
inline constexpr std::uint32_t kMinClipSeconds = 5, kMaxClipSeconds = 120;

std::uint32_t clamp_shorts_count(std::uint32_t requested);
std::uint32_t clamp_clip_seconds(std::uint32_t requested);

// ⌊30 × max(minutes, 10)⌋ + 600 seconds: 900 for any video up to ten minutes long.
std::uint64_t source_download_limit_seconds(double minutes);
std::chrono::milliseconds source_download_limit(double minutes);

// How long each tool run may take. The application runs with these defaults; tests pass
// short ones to reach the time-outs quickly.
struct ShortsLimits {
    std::chrono::milliseconds probe = std::chrono::seconds(60);
    std::chrono::milliseconds clip = std::chrono::seconds(300);
    std::chrono::milliseconds (*source)(double minutes) = source_download_limit;
};

}  // namespace orvel
