// The version rule: the input, split at its first newline, is two candidate versions.

#include "base/semver.hpp"
#include "fuzz_check.hpp"

using namespace orvel;

namespace {

void expect_round_trip(std::string_view text, const SemVer& v) {
    // A parsed version must print back byte for byte, so only text that is already in its printed
    // form may parse.
    fuzz::expect(v.render() == text, "a strict version prints back as written");
    const auto again = parse_semver(v.render());
    fuzz::expect(again.ok() && *again == v, "the printed version parses to the same version");
    fuzz::expect(compare(v, v) == std::strong_ordering::equal, "a version equals itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::as_text(data, size);
    // When there is no newline, `substr(0, npos)` takes the whole input and the second candidate
    // stays empty.
    const std::size_t nl = input.find('\n');
    const std::string_view first = input.substr(0, nl);
    const std::string_view second = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
    const auto a = parse_semver(first);
    const auto b = parse_semver(second);
    if (a) expect_round_trip(first, *a);
    if (b) expect_round_trip(second, *b);
    // The order checks need both candidates parsed; each one that did parse has already had its
    // round trip checked.
    if (!a || !b) return 0;
    const auto ab = compare(*a, *b);
    const auto ba = compare(*b, *a);
    // If a sorts before b, then b must sort after a, and each order must report equality exactly
    // when the other does.
    fuzz::expect((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0), "the order is antisymmetric");
    fuzz::expect((ab == 0) == (*a == *b), "equal in order exactly when equal");
    // `is_newer(a, b)` must hold exactly when a sorts after b.
    fuzz::expect(is_newer(*a, *b) == (ab > 0), "newer means greater");
    return 0;
}
