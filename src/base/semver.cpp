#include "base/semver.hpp"

#include <algorithm>
#include <charconv>

namespace orvel {
namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ident_chars(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

std::vector<std::string> split_dots(std::string_view s) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = s.find('.', start);
        parts.emplace_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

Result<std::uint64_t> parse_number(std::string_view s, const char* what) {
    if (s.empty()) return err(std::string("empty ") + what + " version number");
    if (!all_digits(s)) return err(std::string("unexpected character in ") + what + " version number");
    if (s.size() > 1 && s[0] == '0') return err(std::string("invalid leading zero in ") + what + " version number");
    std::uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || ptr != s.data() + s.size()) return err(std::string(what) + " version number out of range");
    return v;
}

std::strong_ordering compare_numeric_text(std::string_view a, std::string_view b) {
    // Both all digits, possibly with leading zeros: compare by value without overflow.
    auto strip = [](std::string_view s) {
        const std::size_t nz = s.find_first_not_of('0');
        return nz == std::string_view::npos ? std::string_view{} : s.substr(nz);
    };
    const std::string_view sa = strip(a), sb = strip(b);
    if (sa.size() != sb.size()) return sa.size() <=> sb.size();
    return sa.compare(sb) <=> 0;
}

// Dot-separated identifiers from the left: all-digit ones by value and below the others,
// the others by byte order; when all shared ones are equal the longer list ranks higher.
// Pre-release identifiers have no leading zeros; build identifiers may, and there the one
// with fewer zeros (the shorter text) ranks lower among equal values.
std::strong_ordering compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const bool na = all_digits(a[i]), nb = all_digits(b[i]);
        std::strong_ordering c = std::strong_ordering::equal;
        if (na && nb) {
            c = compare_numeric_text(a[i], b[i]);
            if (c == 0) c = a[i].size() <=> b[i].size();
        } else if (na != nb) {
            c = na ? std::strong_ordering::less : std::strong_ordering::greater;
        } else {
            c = a[i].compare(b[i]) <=> 0;
        }
        if (c != 0) return c;
    }
    return a.size() <=> b.size();
}

std::strong_ordering compare_pre(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // A release ranks above any of its pre-releases.
    if (a.empty() != b.empty()) return a.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    return compare_identifiers(a, b);
}

}  // namespace

std::string SemVer::render() const {
    std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    auto join = [&](char sep, const std::vector<std::string>& ids) {
        if (ids.empty()) return;
        s += sep;
        for (std::size_t i = 0; i < ids.size(); ++i) s += (i ? "." : "") + ids[i];
    };
    join('-', pre);
    join('+', build);
    return s;
}

Result<SemVer> parse_semver(std::string_view text) {
    if (text.empty()) return err("empty string, expected a semver version");
    SemVer v;
    std::string_view rest = text;
    std::string_view build;
    if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
        build = rest.substr(plus + 1);
        rest = rest.substr(0, plus);
        if (build.empty()) return err("empty identifier segment in build metadata");
    }
    std::string_view pre;
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
        pre = rest.substr(dash + 1);
        rest = rest.substr(0, dash);
        if (pre.empty()) return err("empty identifier segment in pre-release identifier");
    }
    const auto core = split_dots(rest);
    if (core.size() != 3) {
        return err(core.size() < 3 ? "unexpected end of input while parsing version"
                                   : "unexpected character '.' after patch version number");
    }
    const char* names[] = {"major", "minor", "patch"};
    std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
    for (int i = 0; i < 3; ++i) {
        auto n = parse_number(core[static_cast<std::size_t>(i)], names[i]);
        if (!n) return std::move(n).take_error();
        *fields[i] = *n;
    }
    if (!pre.empty()) {
        for (auto& id : split_dots(pre)) {
            if (!ident_chars(id)) return err("invalid pre-release identifier '" + id + "'");
            if (all_digits(id) && id.size() > 1 && id[0] == '0')
                return err("invalid leading zero in pre-release identifier '" + id + "'");
            v.pre.push_back(id);
        }
    }
    if (!build.empty()) {
        for (auto& id : split_dots(build)) {
            if (!ident_chars(id)) return err("invalid build metadata identifier '" + id + "'");
            v.build.push_back(id);
        }
    }
    return v;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    if (auto c = compare_pre(a.pre, b.pre); c != 0) return c;
    // Build metadata takes part too: none ranks below any.
    return compare_identifiers(a.build, b.build);
}

}  // namespace orvel
