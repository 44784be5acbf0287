#pragma once
// The clip ranges held against the length of the source that was actually downloaded: a
// site's description can promise more than the file holds, and a cut past the end of a
// file gives a clip with nothing to play.

#include <cstdint>
#include <vector>

#include "media/shorts/peaks.hpp"

namespace orvel {

// Less than this left of a range inside the source is no clip: at the low frame rates of
// some sources it may not hold a single picture.
inline constexpr double kShortestClipSeconds = 1.0;

// The ranges that start inside the source's `length` seconds, each cut to what remains of
// it; a range with less than kShortestClipSeconds left goes. When none is left, `count`
// ranges spread evenly over the real length, as for a video of unknown length.
std::vector<ClipRange> fit_to_length(const std::vector<ClipRange>& ranges, double length, std::uint32_t count,
                                     std::uint32_t clip_seconds);

}  // namespace orvel
