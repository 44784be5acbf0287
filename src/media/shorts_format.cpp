#include "media/shorts_format.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace orvel {

std::string ffmpeg_seconds(double seconds) {
    // Negative zero would otherwise be written "-0".
    if (seconds == 0) return "0";
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

std::int64_t whole_number(double v) {
    if (std::isnan(v)) return 0;
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    if (v <= static_cast<double>(lo)) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<std::int64_t>(v);
}

std::string clock_text(double seconds) {
    const std::int64_t whole = std::max<std::int64_t>(whole_number(seconds), 0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                  static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
    return buf;
}

}  // namespace orvel
