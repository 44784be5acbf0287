#include "media/time_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace orvel {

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
