#include "base/semver.hpp"

#include <gtest/gtest.h>

namespace orvel {
namespace {

SemVer v(const char* text) {
    auto r = parse_semver(text);
    EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error());
    return r.ok() ? *r : SemVer{};
}

TEST(SemVer, ParsesCoreAndLabels) {
    const SemVer a = v("1.0.2");
    EXPECT_EQ(a.major, 1u);
    EXPECT_EQ(a.minor, 0u);
    EXPECT_EQ(a.patch, 2u);
    EXPECT_TRUE(a.pre.empty());
    EXPECT_TRUE(a.build.empty());

    const SemVer b = v("10.20.30-rc.1.x-y+build.007.sha");
    EXPECT_EQ(b.pre, (std::vector<std::string>{"rc", "1", "x-y"}));
    EXPECT_EQ(b.build, (std::vector<std::string>{"build", "007", "sha"}));
    EXPECT_EQ(b.render(), "10.20.30-rc.1.x-y+build.007.sha");
    EXPECT_EQ(v("18446744073709551615.0.0").major, 18446744073709551615ull);
}

TEST(SemVer, RefusesWhatTheGrammarDoesNot) {
    for (const char* bad : {"", "1", "1.2", "1.2.0.0", "01.2.0", "1.02.0", "1.2.03", "v1.2.0", "V1.2.0", " 1.2.0",
                            "1.2.0 ", "1. 2.0", "1.2.0-", "1.2.0+", "1.2.0-01", "1.2.0-a..b", "1.2.0+a..b",
                            "1.2.0-a_b", "1.2.x", "-1.2.0", "18446744073709551616.0.0", "1.2.0-é"}) {
        auto r = parse_semver(bad);
        EXPECT_FALSE(r.ok()) << '"' << bad << '"';
        if (!r.ok()) {
            EXPECT_FALSE(r.error().empty());
        }
    }
    // Leading zeros are allowed in build identifiers only.
    EXPECT_TRUE(parse_semver("1.2.0+007").ok());
}

TEST(SemVer, OrdersByPrecedenceThenBuildMetadata) {
    // Each row: strictly ascending.
    const std::vector<std::vector<const char*>> chains = {
        {"1.0.1", "1.0.2-rc.1", "1.0.2", "1.0.2+7", "1.0.3-beta.1", "1.0.3"},
        {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
         "1.0.0-rc.1", "1.0.0"},
        // Numeric identifiers rank below alphanumeric ones, in pre-release and build alike.
        {"1.0.0-1", "1.0.0-a"},
        {"1.0.0+1", "1.0.0+a"},
        // Build: by value, then fewer leading zeros lower; a longer list ranks higher.
        {"1.0.0+1", "1.0.0+01", "1.0.0+001", "1.0.0+2"},
        {"1.0.0+a", "1.0.0+a.1"},
        {"1.0.0+B", "1.0.0+a"},
        {"2.0.0", "10.0.0"},
        {"1.0.0-2", "1.0.0-10"},
        {"1.0.0-99999999999999999999998", "1.0.0-99999999999999999999999"},
    };
    for (const auto& chain : chains) {
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            EXPECT_TRUE(compare(v(chain[i]), v(chain[i + 1])) < 0) << chain[i] << " < " << chain[i + 1];
            EXPECT_TRUE(compare(v(chain[i + 1]), v(chain[i])) > 0) << chain[i + 1] << " > " << chain[i];
        }
    }
    EXPECT_TRUE(compare(v("1.0.2+7"), v("1.0.2+7")) == 0);
}

TEST(SemVer, NewerThanTheApplicationVersion) {
    const SemVer current = v("1.0.2");
    for (const char* newer : {"1.0.3", "1.0.3-beta.1", "1.0.2+7", "1.0.2+build.5", "2.0.0-0"})
        EXPECT_TRUE(is_newer(v(newer), current)) << newer;
    for (const char* older : {"1.0.2-rc.1", "1.0.2", "1.0.1", "0.99.99"})
        EXPECT_FALSE(is_newer(v(older), current)) << older;
}

}  // namespace
}  // namespace orvel
