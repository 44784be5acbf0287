#include "media/shorts/source_length.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace orvel {

std::vector<ClipRange> fit_to_length(const std::vector<ClipRange>& ranges, double length, std::uint32_t count,
                                     std::uint32_t clip_seconds) {
    std::vector<ClipRange> kept;
    for (const ClipRange& range : ranges) {
        const double end = std::min(range.end, length);
        if (end - range.start >= kShortestClipSeconds) kept.push_back({range.start, end});
    }
    if (kept.empty()) return find_peaks(nlohmann::json{{"duration", length}}, count, clip_seconds);
    return kept;
}

}  // namespace orvel
