#include "media/probe/simplify_codec.hpp"

#include <unicode/ucasemap.h>

#include <array>
#include <memory>

namespace orvel {
namespace {

using CaseMapping = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string map_case(std::string_view s, CaseMapping mapping) {
    if (s.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status), &ucasemap_close);
    if (U_FAILURE(status)) return std::string(s);
    std::string out(s.size() * 3, '\0');
    const auto len = static_cast<int32_t>(s.size());
    int32_t n = mapping(map.get(), out.data(), static_cast<int32_t>(out.size()), s.data(), len, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.resize(static_cast<std::size_t>(n));
        n = mapping(map.get(), out.data(), n, s.data(), len, &status);
    }
    if (U_FAILURE(status)) return std::string(s);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

struct CodecLabel {
    std::string_view prefix;
    std::string_view label;
};

// Tested in order against the beginning of the lower-cased id.
constexpr std::array<CodecLabel, 11> kLabels = {{
    {"avc", "H.264"},
    {"h264", "H.264"},
    {"av01", "AV1"},
    {"vp9", "VP9"},
    {"vp8", "VP8"},
    {"hev", "H.265"},
    {"h265", "H.265"},
    {"opus", "Opus"},
    {"mp4a", "AAC"},
    {"aac", "AAC"},
    {"mp3", "MP3"},
}};

}  // namespace

std::string unicode_lower(std::string_view s) { return map_case(s, &ucasemap_utf8ToLower); }
std::string unicode_upper(std::string_view s) { return map_case(s, &ucasemap_utf8ToUpper); }

std::string simplify_codec(std::string_view codec_id) {
    const std::string lower = unicode_lower(codec_id);
    for (const auto& row : kLabels) {
        if (lower.starts_with(row.prefix)) return std::string(row.label);
    }
    const std::string_view lower_view(lower);
    return unicode_upper(lower_view.substr(0, lower_view.find('.')));
}

}  // namespace orvel
