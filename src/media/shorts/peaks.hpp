#pragma once
// Where the shorts are cut: the most replayed stretches of a video's heatmap, at least one
// clip length apart, or an even spread when the video description carries no heatmap.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace orvel {

struct HeatmapEntry {
    double start_time = 0;
    double end_time = 0;
    double value = 0;
};

struct ClipRange {
    double start = 0;
    double end = 0;
};

// A key of an object read as a number (integers converted to double); nullopt when the
// value is absent, is not a number, or `doc` is not an object.
std::optional<double> number_field(const nlohmann::json& doc, const char* key);

// The description's `duration`, 0 when absent.
double video_duration(const nlohmann::json& info);

// The usable elements of a `heatmap` array in array order: objects whose start_time,
// end_time and value are all numbers. Anything else yields nothing.
std::vector<HeatmapEntry> heatmap_entries(const nlohmann::json& heatmap);

// 1..count ranges ordered by start (exactly count on the even split). `count` is never 0.
std::vector<ClipRange> find_peaks(const nlohmann::json& info, std::uint32_t count, std::uint32_t clip_seconds);

}  // namespace orvel
