/*
 * Tests for turning one line of yt-dlp output into a progress record, and for the decimal parser
 * behind its percent. A download line yields percent, total size, speed and ETA; a tagged
 * postprocessor line yields a fixed percent, status and message; any other line yields nothing.
 * The cases also pin how Unicode digits, Unicode spaces and invalid UTF-8 are handled, and how a
 * percent beyond a double's range is still recorded and written to the wire.
 */
#include "media/progress.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "media/decimal.hpp"

namespace orvel {
namespace {

// One row of the table. When gives_record is false, the remaining fields are not checked.
struct ProgressCase {
    const char* line;
    bool gives_record;
    double percent;
    const char* total_size;
    const char* speed;
    const char* eta;
    const char* status;
    const char* message;
};

// A download line needs "[download]", the percent, "of" with an optional "~" before the size, "at"
// and "ETA". Text before the tag or after the ETA is ignored, and the size is kept without its
// "~". A line that ends with "in" a time and no ETA, gives its speed as "Unknown B/s" or spells
// the tag in another case yields no record. Tagged lines leave size, speed and ETA empty, and tags
// not in the table, such as EmbedSubtitle, yield nothing.
TEST(ParseProgress, LinesToRecords) {
    const ProgressCase cases[] = {
        {"[download] 42.5% of ~ 10.00MiB at 2.00MiB/s ETA 00:05 (frag 3/10)", true, 42.5, "10.00MiB", "2.00MiB/s",
         "00:05", "downloading", ""},
        {"[download]  12.0% of   55.20MiB at  1.23MiB/s ETA 00:40", true, 12, "55.20MiB", "1.23MiB/s", "00:40",
         "downloading", ""},
        {"[download] 100% of 1.00KiB at 5.00KiB/s ETA 00:00", true, 100, "1.00KiB", "5.00KiB/s", "00:00", "downloading",
         ""},
        {"[download] 100.0% of ~1.00KiB at 5.00KiB/s ETA Unknown", true, 100, "1.00KiB", "5.00KiB/s", "Unknown",
         "downloading", ""},
        {"noise before [download] 5% of 2MiB at 1MiB/s ETA 00:01", true, 5, "2MiB", "1MiB/s", "00:01", "downloading",
         ""},
        {".5 [download] .5% of 2MiB at 1MiB/s ETA 00:01", true, 0.5, "2MiB", "1MiB/s", "00:01", "downloading", ""},
        // Progress wins over a tag in the same line.
        {"[download] 1% of 2MiB at 1MiB/s ETA 00:01 [Metadata]", true, 1, "2MiB", "1MiB/s", "00:01", "downloading", ""},
        // A percent that is no number drops the line, tags included.
        {"[download] 1.2.3% of 2MiB at 1MiB/s ETA 00:01 [Merger]", false, 0, "", "", "", "", ""},
        {"[download] .% of 2MiB at 1MiB/s ETA 00:01", false, 0, "", "", "", "", ""},
        // Unicode digits match \d but are no decimal number.
        {"[download] \u0664\u0662% of 2MiB at 1MiB/s ETA 00:01", false, 0, "", "", "", "", ""},
        // Unicode white space is \s.
        {"[download]\u3000 7% of 2MiB at 1MiB/s ETA 00:01", true, 7, "2MiB", "1MiB/s", "00:01", "downloading", ""},
        {"[download] 100% of 10.00MiB in 00:00:03 at 3.10MiB/s", false, 0, "", "", "", "", ""},
        {"[download]   0.0% of 10.00MiB at  Unknown B/s ETA Unknown", false, 0, "", "", "", "", ""},
        {"[DOWNLOAD] 5% of 2MiB at 1MiB/s ETA 00:01", false, 0, "", "", "", "", ""},
        {"[Merger] Merging formats into \"a.mp4\"", true, 99, "", "", "", "merging", "영상+음원 병합 중..."},
        {"[Concat] Concatenating 3 files", true, 99.5, "", "", "", "merging", "파트 합치는 중..."},
        {"[ExtractAudio] Destination: a.mp3", true, 99, "", "", "", "converting", "오디오 추출 중..."},
        {"[EmbedThumbnail] ffmpeg: Adding thumbnail", true, 99.5, "", "", "", "tagging", "메타데이터 입력 중..."},
        {"[Metadata] Adding metadata to \"a.mp3\"", true, 99.5, "", "", "", "tagging", "메타데이터 입력 중..."},
        {"[FixupM3u8] Fixing MPEG-TS in MP4 container", true, 99.5, "", "", "", "converting", "최종 처리 중..."},
        {"[FixupStretched] Fixing aspect ratio", true, 99.5, "", "", "", "converting", "최종 처리 중..."},
        {"[VideoConvertor] Converting video", true, 99.5, "", "", "", "converting", "최종 처리 중..."},
        // First tag in table order wins, not first in the line.
        {"[Metadata] then [Merger]", true, 99, "", "", "", "merging", "영상+음원 병합 중..."},
        {"[EmbedSubtitle] Embedding subtitles", false, 0, "", "", "", "", ""},
        {"[SponsorBlock] Found 2 segments", false, 0, "", "", "", "", ""},
        {"[merger] lower case", false, 0, "", "", "", "", ""},
        {"", false, 0, "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto p = parse_progress(c.line);
        ASSERT_EQ(p.has_value(), c.gives_record);
        if (!p) continue;
        EXPECT_DOUBLE_EQ(p->percent, c.percent);
        EXPECT_EQ(p->total_size, c.total_size);
        EXPECT_EQ(p->speed, c.speed);
        EXPECT_EQ(p->eta, c.eta);
        EXPECT_EQ(p->status, c.status);
        EXPECT_EQ(p->message, c.message);
        // parse_progress never fills the part counters, so every case expects 0 for both.
        EXPECT_EQ(p->current_part, 0u);
        EXPECT_EQ(p->total_parts, 0u);
    }
}

TEST(ParseProgress, InvalidUtf8LineIsNoProgress) {
    // A single invalid UTF-8 byte at the end drops an otherwise complete download line.
    EXPECT_FALSE(parse_progress("[download] 5% of 2MiB at 1MiB/s ETA 00:01 \xff").has_value());
}

// A percent is taken as it stands, also when a double cannot hold it: the record is made
// all the same, and the wire writes a percent that is not finite as null.
TEST(ParseProgress, PercentBeyondADouble) {
    // Four hundred nines overflow a double to infinity, and a one after four hundred zeros
    // underflows to 0.
    const std::string nines(400, '9');
    const std::string tiny = "0." + std::string(400, '0') + "1";
    const std::pair<std::string, double> cases[] = {
        {nines, std::numeric_limits<double>::infinity()},
        {nines + "." + nines, std::numeric_limits<double>::infinity()},
        {tiny, 0.0},
    };
    for (const auto& [digits, percent] : cases) {
        const auto p = parse_progress("[download] " + digits + "% of 10.00MiB at 1.00MiB/s ETA 00:05");
        ASSERT_TRUE(p.has_value()) << digits;
        EXPECT_EQ(p->percent, percent) << digits;
        EXPECT_EQ(p->speed, "1.00MiB/s");
        const auto written = nlohmann::json::parse(wire::to_json(*p));
        EXPECT_EQ(written["percent"], std::isinf(percent) ? nlohmann::json(nullptr) : nlohmann::json(percent));
    }
}

// Out-of-range results keep their sign: 1e400 gives infinity and -1e-400 gives negative zero.
// EXPECT_EQ cannot tell negative zero from 0, so the sign bit is checked too. The exponent applies
// to the whole value, so 0.0000001e310 lands in range at 1e303.
TEST(ParseDecimal, OutOfRangeKeepsItsSideAndSign) {
    const std::pair<const char*, double> cases[] = {
        {"1e400", std::numeric_limits<double>::infinity()},
        {"-1e400", -std::numeric_limits<double>::infinity()},
        {"0.001e-400", 0.0},
        {"-1e-400", -0.0},
        {"1000e-326", 1e-323},  // within range after all: a subnormal
        {"0.0000001e310", 1e303},
    };
    for (const auto& [text, value] : cases) {
        const auto v = parse_decimal(text);
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_EQ(*v, value) << text;
        EXPECT_EQ(std::signbit(*v), std::signbit(value)) << text;
    }
    // An exponent with no digits and a second decimal point are both rejected.
    EXPECT_FALSE(parse_decimal("1e").has_value());
    EXPECT_FALSE(parse_decimal("1.2.3").has_value());
}

}  // namespace
}  // namespace orvel
