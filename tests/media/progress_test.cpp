#include "media/progress.hpp"

#include <gtest/gtest.h>

namespace orvel {
namespace {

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

TEST(ParseProgress, LinesToRecords) {
    const ProgressCase cases[] = {
        {"[download] 42.5% of ~ 10.00MiB at 2.00MiB/s ETA 00:05 (frag 3/10)", true, 42.5, "10.00MiB", "2.00MiB/s",
         "00:05", "downloading", ""},
        {"[download]  12.0% of   55.20MiB at  1.23MiB/s ETA 00:40", true, 12, "55.20MiB", "1.23MiB/s", "00:40",
         "downloading", ""},
        {"[download] 100% of 1.00KiB at 5.00KiB/s ETA 00:00", true, 100, "1.00KiB", "5.00KiB/s", "00:00",
         "downloading", ""},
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
        EXPECT_EQ(p->current_part, 0u);
        EXPECT_EQ(p->total_parts, 0u);
    }
}

TEST(ParseProgress, InvalidUtf8LineIsNoProgress) {
    EXPECT_FALSE(parse_progress("[download] 5% of 2MiB at 1MiB/s ETA 00:01 \xff").has_value());
}

}  // namespace
}  // namespace orvel
