#include "media/probe/formats.hpp"

#include <algorithm>

namespace orvel {
namespace {

using nlohmann::json;

// On equal values the later format wins, as yt-dlp lists formats worst to best.
template <class Qualifies>
std::optional<BestFormat> best_by(const json& formats, const char* value_key, const char* codec_key,
                                  Qualifies qualifies) {
    std::optional<BestFormat> best;
    if (!formats.is_array()) return best;
    for (const auto& f : formats) {
        if (!qualifies(f)) continue;
        const double value = numeric_reading(field(f, value_key));
        if (best && best->value > value) continue;
        best = BestFormat{value, field(f, codec_key).get<std::string>()};
    }
    return best;
}

}  // namespace

const json& field(const json& object, const char* key) {
    static const json null_value;
    if (!object.is_object()) return null_value;
    auto it = object.find(key);
    return it == object.end() ? null_value : *it;
}

bool is_real_codec(const json& format, const char* key) {
    const json& v = field(format, key);
    return v.is_string() && v.get_ref<const std::string&>() != "none";
}

double numeric_reading(const json& value) { return value.is_number() ? value.get<double>() : 0.0; }

std::optional<std::uint64_t> whole_count(const json& value) {
    if (!value.is_number_unsigned()) return std::nullopt;
    return value.get<std::uint64_t>();
}

std::uint64_t max_video_height(const json& formats) {
    std::uint64_t max = 0;
    if (!formats.is_array()) return max;
    for (const auto& f : formats) {
        if (!is_real_codec(f, "vcodec")) continue;
        if (auto h = whole_count(field(f, "height"))) max = std::max(max, *h);
    }
    return max;
}

std::optional<BestFormat> best_video_format(const json& formats, std::uint64_t max_height) {
    return best_by(formats, "fps", "vcodec", [&](const json& f) {
        return is_real_codec(f, "vcodec") && whole_count(field(f, "height")) == max_height;
    });
}

std::optional<BestFormat> best_audio_format(const json& formats) {
    return best_by(formats, "abr", "acodec", [](const json& f) { return is_real_codec(f, "acodec"); });
}

}  // namespace orvel
