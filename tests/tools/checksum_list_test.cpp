#include "tools/checksum_list.hpp"

#include <gtest/gtest.h>

namespace orvel {
namespace {

TEST(FindAssetDigest, OnlyAnExactTwoPieceLineMatches) {
    const std::string d(64, 'a');
    struct Case {
        const char* what;
        std::string list;
        std::optional<std::string> digest;
    };
    const std::vector<Case> cases = {
        {"plain", "bbbb  yt-dlp\n" + d + "  yt-dlp_macos\n", d},
        {"upper case is lowered", std::string(64, 'A') + "  yt-dlp_macos\n", d},
        {"carriage return", d + "  yt-dlp_macos\r\nccc  other\r\n", d},
        {"tabs and no final line feed", "\t" + d + "\t\tyt-dlp_macos", d},
        {"first match wins", d + " yt-dlp_macos\nffff yt-dlp_macos\n", d},
        {"three pieces", d + " marker yt-dlp_macos\n", std::nullopt},
        {"leading asterisk", d + " *yt-dlp_macos\n", std::nullopt},
        {"longer names", "1111 yt-dlp_macos.zip\n2222 yt-dlp_macos_legacy\n" + d + " yt-dlp_macos\n", d},
        {"only longer names", "1111 yt-dlp_macos.zip\n", std::nullopt},
        {"an error page", "<html><body>404</body></html>", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(find_asset_digest(c.list, "yt-dlp_macos"), c.digest) << c.what;
}

}  // namespace
}  // namespace orvel
