#pragma once
// Decimal number reading shared by the output parsers.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace orvel {
namespace detail {

// Whether a decimal text that does not fit a double is too large (rather than too small):
// the power of ten of its first non-zero digit, from the digits and the exponent. Only
// the sign of that power matters, and out of range it is far from zero either way.
inline bool decimal_overflows(std::string_view s) {
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    const std::size_t e = s.find_first_of("eE");
    const std::string_view mantissa = s.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = s.substr(e + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        for (const char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1LL << 40);
        if (negative) exponent = -exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos) return false;
    const long long place =
        first < point ? static_cast<long long>(point - first) - 1 : -static_cast<long long>(first - point);
    return place + exponent > 0;
}

}  // namespace detail

// The whole text as a floating-point number: an optional sign, digits with at most one
// point (either side may be empty, not both), an optional exponent; also inf and nan. A
// number beyond the range of a double is taken as it stands: an infinity when too large,
// zero when too small, with its sign.
inline std::optional<double> parse_decimal(std::string_view s) {
    if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (end != s.data() + s.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        const double magnitude = detail::decimal_overflows(s) ? std::numeric_limits<double>::infinity() : 0.0;
        return !s.empty() && s.front() == '-' ? -magnitude : magnitude;
    }
    if (ec != std::errc()) return std::nullopt;
    return v;
}

}  // namespace orvel
