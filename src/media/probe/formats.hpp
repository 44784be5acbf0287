#pragma once
// Choosing the best video and audio formats from yt-dlp's `formats` list.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace orvel {

struct BestFormat {
    double value = 0;   // frame rate or audio bit rate
    std::string codec;  // yt-dlp's codec id
};

// The member `key` of an object; null when missing or when `object` is no object.
const nlohmann::json& field(const nlohmann::json& object, const char* key);
// A `vcodec` / `acodec` value that is a string other than exactly "none".
bool is_real_codec(const nlohmann::json& format, const char* key);
// Any JSON number as a double; everything else 0.
double numeric_reading(const nlohmann::json& value);
// A non-negative integer written without fraction or exponent.
std::optional<std::uint64_t> whole_count(const nlohmann::json& value);

// The largest whole-count `height` among formats with a real video codec; 0 when none.
std::uint64_t max_video_height(const nlohmann::json& formats);
// Among formats with a real video codec at exactly `max_height`, the highest `fps`.
std::optional<BestFormat> best_video_format(const nlohmann::json& formats, std::uint64_t max_height);
// Among formats with a real audio codec, the highest `abr`.
std::optional<BestFormat> best_audio_format(const nlohmann::json& formats);

}  // namespace orvel
