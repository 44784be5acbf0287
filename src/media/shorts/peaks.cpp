#include "media/shorts/peaks.hpp"

#include <algorithm>
#include <cmath>

namespace orvel {

std::optional<double> number_field(const nlohmann::json& doc, const char* key) {
    if (!doc.is_object()) return std::nullopt;
    const auto it = doc.find(key);
    if (it == doc.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

double video_duration(const nlohmann::json& info) { return number_field(info, "duration").value_or(0.0); }

std::vector<HeatmapEntry> heatmap_entries(const nlohmann::json& heatmap) {
    std::vector<HeatmapEntry> out;
    if (!heatmap.is_array()) return out;
    for (const auto& el : heatmap) {
        const auto start = number_field(el, "start_time");
        const auto end = number_field(el, "end_time");
        const auto value = number_field(el, "value");
        if (start && end && value) out.push_back({*start, *end, *value});
    }
    return out;
}

namespace {

std::vector<ClipRange> even_split(double duration, std::uint32_t count, double length) {
    const double half = length * 0.5;
    const double step = duration / (static_cast<double>(count) + 1.0);
    std::vector<ClipRange> out;
    out.reserve(count);
    for (std::uint32_t i = 1; i <= count; ++i) {
        const double start = std::max(static_cast<double>(i) * step - half, 0.0);
        out.push_back({start, std::min(start + length, duration)});
    }
    return out;
}

std::vector<ClipRange> greedy_peaks(std::vector<HeatmapEntry> entries, double duration, std::uint32_t count,
                                    double length) {
    const double half = length * 0.5;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const HeatmapEntry& a, const HeatmapEntry& b) { return a.value > b.value; });
    std::vector<ClipRange> chosen;
    for (const auto& entry : entries) {
        const double centre = (entry.start_time + entry.end_time) * 0.5;
        // Distances are to the midpoints of the ranges as stored (after clamping), and a
        // distance of exactly one clip length is allowed.
        const bool too_close = std::any_of(chosen.begin(), chosen.end(), [&](const ClipRange& r) {
            return std::abs(centre - (r.start + r.end) * 0.5) < length;
        });
        if (too_close) continue;
        const double start0 = std::max(centre - half, 0.0);
        // A range running past the end slides back to end at the video's end.
        const double start = start0 + length > duration ? std::max(duration - length, 0.0) : start0;
        chosen.push_back({start, std::min(start0 + length, duration)});
        if (chosen.size() == count) break;
    }
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const ClipRange& a, const ClipRange& b) { return a.start < b.start; });
    return chosen;
}

}  // namespace

std::vector<ClipRange> find_peaks(const nlohmann::json& info, std::uint32_t count, std::uint32_t clip_seconds) {
    const double duration = video_duration(info);
    const double length = static_cast<double>(clip_seconds);
    const auto heatmap = info.is_object() ? info.find("heatmap") : info.end();
    auto entries = heatmap != info.end() ? heatmap_entries(*heatmap) : std::vector<HeatmapEntry>{};
    if (entries.empty()) return even_split(duration, count, length);
    return greedy_peaks(std::move(entries), duration, count, length);
}

}  // namespace orvel
