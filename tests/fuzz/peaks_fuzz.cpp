// find_peaks on any video description: the first two bytes choose the clip count and
// length, the rest is the description's JSON.

#include <cmath>

#include "base/bounded_json.hpp"
#include "fuzz_check.hpp"
#include "media/shorts/peaks.hpp"

using namespace orvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint32_t count = 1 + data[0] % 10;
    const std::uint32_t clip_seconds = data[1];
    const auto doc = parse_bounded_json(fuzz::as_text(data + 2, size - 2));
    if (!doc) return 0;
    const auto ranges = find_peaks(*doc, count, clip_seconds);
    const auto heatmap =
        doc->is_object() && doc->contains("heatmap") ? heatmap_entries((*doc)["heatmap"]) : std::vector<HeatmapEntry>{};
    if (heatmap.empty()) {
        fuzz::expect(ranges.size() == count, "the even split gives exactly count ranges");
    } else {
        fuzz::expect(!ranges.empty() && ranges.size() <= count, "1..count peaks");
        fuzz::expect(ranges.size() <= heatmap.size(), "no more peaks than heatmap entries");
    }
    const double duration = video_duration(*doc);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const ClipRange& r = ranges[i];
        if (i > 0 && !std::isnan(r.start) && !std::isnan(ranges[i - 1].start))
            fuzz::expect(ranges[i - 1].start <= r.start, "ordered by start");
        // Only a finite, non-negative duration bounds the ranges; NaN and infinities in a
        // heatmap pass through as numbers.
        if (std::isfinite(duration) && duration >= 0 && std::isfinite(r.start) && std::isfinite(r.end)) {
            fuzz::expect(r.start >= 0, "no range starts before the video");
            fuzz::expect(r.end <= duration, "no range ends after the video");
        }
    }
    return 0;
}
