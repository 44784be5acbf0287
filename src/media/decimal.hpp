#pragma once
// Decimal number reading shared by the output parsers.

#include <charconv>
#include <optional>
#include <string_view>

namespace orvel {

// The whole text as a floating-point number: an optional sign, digits with at most one
// point (either side may be empty, not both), an optional exponent; also inf and nan.
inline std::optional<double> parse_decimal(std::string_view s) {
    if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace orvel
