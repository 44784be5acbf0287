#pragma once
// Semantic Versioning 2.0.0: a strict parser and a total order in which, unlike plain
// precedence, build metadata takes part (a version with build metadata ranks above the
// same version without it).

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace orvel {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre;    // dot-separated pre-release identifiers
    std::vector<std::string> build;  // dot-separated build identifiers

    std::string render() const;
    bool operator==(const SemVer&) const = default;
};

// Strict: no prefix, no white space, no leading zeros in numbers, no empty identifier.
Result<SemVer> parse_semver(std::string_view text);

std::strong_ordering compare(const SemVer& a, const SemVer& b);
inline bool is_newer(const SemVer& candidate, const SemVer& current) { return compare(candidate, current) > 0; }

}  // namespace orvel
