// Cuts the download job refuses before any tool runs.

#include "media/download/section_check.hpp"

#include <gtest/gtest.h>

namespace orvel {
namespace {

std::string malformed(const std::string& section) {
    return "구간 자르기는 \"시작-끝\" 형식으로 지정해주세요 (예: 00:01:00-00:02:30, 끝까지는 00:01:00-inf): " + section;
}

TEST(SectionCheck, RefusesCutsThatGiveNoVideo) {
    const std::string reversed =
        "구간 자르기의 끝 시각(00:00:05)이 시작 시각(00:00:12)보다 뒤여야 합니다. 구간을 다시 지정해주세요.";
    const struct {
        const char* section;
        std::uint64_t duration;
        std::string refusal;  // empty: the cut goes to yt-dlp
    } cases[] = {
        {"", 20, ""},
        {"00:00:05-00:00:12", 20, ""},
        {" 00:00:05-00:00:25 ", 20, ""},  // ends past the end: yt-dlp keeps what there is
        {"00:00:12-00:00:05", 20, reversed},
        {" 00:00:12 - 00:00:05 ", 0, reversed},
        {"00:00:12-00:00:12", 20,
         "구간 자르기의 끝 시각(00:00:12)이 시작 시각(00:00:12)보다 뒤여야 합니다. 구간을 다시 지정해주세요."},
        {"12.5-12.25", 20,
         "구간 자르기의 끝 시각(12.25)이 시작 시각(12.5)보다 뒤여야 합니다. 구간을 다시 지정해주세요."},
        {"0-0", 20, "구간 자르기의 끝 시각(0)이 시작 시각(0)보다 뒤여야 합니다. 구간을 다시 지정해주세요."},
        {"00:05:00-00:05:10", 20,
         "구간 자르기의 시작 시각(00:05:00)이 영상 길이(00:00:20)보다 앞서야 합니다. 구간을 다시 지정해주세요."},
        {"00:00:20-inf", 20,
         "구간 자르기의 시작 시각(00:00:20)이 영상 길이(00:00:20)보다 앞서야 합니다. 구간을 다시 지정해주세요."},
        {"1:02:03-inf", 3723,
         "구간 자르기의 시작 시각(1:02:03)이 영상 길이(01:02:03)보다 앞서야 합니다. 구간을 다시 지정해주세요."},
        {"00:00:19-infinite", 20, ""},
        {"00:05:00-00:05:10", 0, ""},  // the length is not known
        // yt-dlp's unit forms.
        {"1m-90s", 200, ""},
        {"1h-1h30m", 0, ""},
        {"1m-30s", 20, "구간 자르기의 끝 시각(30s)이 시작 시각(1m)보다 뒤여야 합니다. 구간을 다시 지정해주세요."},
        // Forms refused before yt-dlp answers them in English, or takes them for what
        // cannot be checked: an open end, several ranges.
        {"abc", 20, malformed("abc")},
        {"a-b", 20, malformed("a-b")},
        {"1:00", 20, malformed("1:00")},
        {"00:00:12", 20, malformed("00:00:12")},
        {" 1:00- ", 20, malformed("1:00-")},
        {"-1:00", 20, malformed("-1:00")},
        {"1:2:3:4-5", 20, malformed("1:2:3:4-5")},
        {"2m1h-3h", 0, malformed("2m1h-3h")},
        {"1m30m-2h", 0, malformed("1m30m-2h")},
        {"1:30s-2:00", 0, malformed("1:30s-2:00")},
        {"00:00:12-00:00:05,00:00:01-00:00:02", 20, malformed("00:00:12-00:00:05,00:00:01-00:00:02")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        DownloadOptions o;
        o.download_section = c.section;
        o.duration_seconds = c.duration;
        const auto checked = check_download_section(o);
        if (c.refusal.empty()) {
            EXPECT_TRUE(checked.ok()) << checked.error();
        } else {
            ASSERT_FALSE(checked.ok());
            EXPECT_EQ(checked.error(), c.refusal);
        }
    }
}

// yt-dlp hands ffmpeg "-t inf" for an open end when it knows no length; a far end reads to
// the end whether it knows one or not.
TEST(SectionCheck, AnOpenEndReachesYtDlpAsAFarEnd) {
    const struct {
        const char* section;
        const char* arg;
    } cases[] = {
        {"0:05-inf", "*0:05-360000000"},
        {" 1m - infinite ", "*1m -360000000"},
        {"00:00:05-00:00:12", "*00:00:05-00:00:12"},
        {" 00:00:05-00:00:12 ", "*00:00:05-00:00:12"},
        {"0:05-info", "*0:05-info"},  // not an open end: refused before, passed as it is
    };
    for (const auto& c : cases) EXPECT_EQ(section_arg(c.section), c.arg) << c.section;
}

}  // namespace
}  // namespace orvel
