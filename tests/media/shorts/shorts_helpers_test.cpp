/*
 * Table-driven tests of the shorts job's helpers. They cover the file-name cleaner and the cut
 * that fits a title beside its suffix within kMaxFileNameBytes, and the clamps on clip count, clip
 * length and the source download's time limit. They also cover the seconds and clock texts, the
 * scaling of a download progress line into the job's report, the lookup of the source's temporary
 * file by process id, and the keeping of error lines read from a descriptor.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "media/shorts/ffmpeg_seconds.hpp"
#include "media/shorts/sanitize_filename.hpp"
#include "media/shorts/shorts_limits.hpp"
#include "media/shorts/shorts_progress.hpp"
#include "media/shorts/shorts_source.hpp"
#include "media/time_text.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

using orvel::testing::TempDir;
using orvel::testing::write_file;

TEST(SanitizeFilename, ReplacesReservedAndControlCharactersTrimsAndDropsLeadingPoints) {
    const std::pair<std::string, std::string> cases[] = {
        {"A/B: C?", "A_B_ C_"},
        {R"(\/:*?<>|")", "_________"},
        {"  제목 · 한글  ", "제목 · 한글"},
        {"   ", ""},
        {"", ""},
        {"inside\u3000", "inside"},  // ideographic space trimmed as white space
        {"a.b-c'd", "a.b-c'd"},
        {std::string("a\0b\0", 4), "a_b_"},  // NUL too: a file name cannot hold it
        // No control character stays; those at the ends are trimmed as white space first.
        {"line one\nline two\ttabbed", "line one_line two_tabbed"},
        {"\ta\x01"
         "b\x1f\x7f\r\n",
         "a_b__"},
        // The C1 controls as well, one "_" each; the letters around them are kept whole.
        {"a\u0085b\u009b\u0080c\u00a0\u00c2", "a_b__c\u00a0\u00c2"},
        // A name never begins with a point, which would hide the file.
        {"...and then", "and then"},
        {" . .. x.y.", "x.y."},
        {"...", ""},
        {"a...", "a..."},
    };
    // Streaming the input after a failure names the row that failed among the many.
    for (const auto& [in, out] : cases) EXPECT_EQ(sanitize_filename(in), out) << in;
}

// Each range of replaced characters at both of its ends, and the characters just outside,
// which stay: a range cut one short or one long shows here.
TEST(SanitizeFilename, ReplacedRangesEndWhereTheyShould) {
    const struct {
        const char* in;
        bool replaced;
    } cases[] = {
        {"\u001f", true},  {" ", false},      {"~", false},      {"\u007f", true},      {"\u0080", true},
        {"\u009f", true},  {"\u00a0", false}, {"\u00c2", false}, {"\u061b", false},     {"\u061c", true},
        {"\u061d", false}, {"\u200d", false}, {"\u200e", true},  {"\u200f", true},      {"\u2010", false},
        {"\u2029", false}, {"\u202a", true},  {"\u202e", true},  {"\u202f", false},     {"\u2065", false},
        {"\u2066", true},  {"\u2069", true},  {"\u206a", false}, {"\U0001f3ac", false},
    };
    for (const auto& c : cases) {
        // Setting each character between "a" and "b" keeps it off both ends, so trimming white
        // space at the ends cannot hide whether it was replaced.
        const std::string in = std::string("a") + c.in + "b";
        EXPECT_EQ(sanitize_filename(in), c.replaced ? "a_b" : in) << in;
    }
    // An override would show "clip.gpj.exe" as "clip.exe.jpg"; bytes that form no character
    // are no character to replace.
    EXPECT_EQ(sanitize_filename("clip.\u202egpj.exe"), "clip._gpj.exe");
    // "\xc2" lacks its continuation byte, "\xe2\x80" lacks its third byte, and "\xff" never occurs
    // in UTF-8. The literal is split after "\x80" because a following "b" would otherwise be read
    // as another hex digit of that escape.
    const std::string stray =
        "a\xc2\xe2\x80"
        "b\xff";
    EXPECT_EQ(sanitize_filename(stray), stray);
}

TEST(FitFileName, CutsBetweenCharactersToFitWithTheSuffix) {
    const std::string a(255, 'a');
    const auto times = [](std::string_view piece, std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += piece;
        return s;
    };
    // 255 - 14 = 241. "가" takes 3 bytes, so 241 / 3 keeps 80 whole characters (240 bytes). With
    // ".mp4", 251 / 3 keeps 83 (249 bytes).
    const std::string clip = " - Short 1.mp4";  // 14 bytes: 241 are left for the name
    // In the emoji rows the 4-byte character occupies bytes 240-243, 239-242 and 238-241 in turn.
    // Only the last ends within 241, so only there is it kept.
    const struct {
        const char* name;
        std::string title, suffix, fitted;
    } cases[] = {
        {"fits unchanged", "짧은 제목 · short", clip, "짧은 제목 · short"},
        {"ASCII exactly at the limit", a.substr(0, 241), clip, a.substr(0, 241)},
        {"ASCII one over", a.substr(0, 242), clip, a.substr(0, 241)},
        {"Korean cut before the character that would cross", times("가", 100), clip, times("가", 80)},
        {"Korean with a suffix that leaves a whole character", times("가", 100), ".mp4", times("가", 83)},
        {"four-byte emoji across the cut is left out", a.substr(0, 239) + "😀b", clip, a.substr(0, 239)},
        {"four-byte emoji cut after its third byte is left out", a.substr(0, 238) + "😀b", clip, a.substr(0, 238)},
        {"four-byte emoji ending at the cut is kept", a.substr(0, 237) + "😀tail", clip, a.substr(0, 237) + "😀"},
        {"empty title", "", clip, ""},
        {"suffix alone too long", "title", std::string(300, 's'), ""},
        {"suffix alone exactly the limit", "title", a, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string_view fitted = fit_file_name(c.title, c.suffix);
        EXPECT_EQ(fitted, c.fitted);
        // Every result is a prefix of the title, so a cut never adds or alters bytes.
        EXPECT_TRUE(c.title.starts_with(fitted));
        // A suffix longer than the limit leaves no room for any name, so the size bound is only
        // checked when the suffix alone fits; such rows give "".
        if (c.suffix.size() <= kMaxFileNameBytes) {
            EXPECT_LE(fitted.size() + c.suffix.size(), kMaxFileNameBytes);
        }
    }
}

TEST(ShortsLimits, ClampCountAndLength) {
    // Counts clamp to 1..10 and lengths to 5..120. The largest uint32 still gives 10.
    const std::pair<std::uint32_t, std::uint32_t> counts[] = {{0, 1}, {1, 1}, {10, 10}, {11, 10}, {4294967295U, 10}};
    for (const auto& [in, out] : counts) EXPECT_EQ(clamp_shorts_count(in), out) << in;
    const std::pair<std::uint32_t, std::uint32_t> lengths[] = {{0, 5},   {3, 5},     {5, 5},
                                                               {60, 60}, {120, 120}, {121, 120}};
    for (const auto& [in, out] : lengths) EXPECT_EQ(clamp_clip_seconds(in), out) << in;
}

TEST(ShortsLimits, SourceDownloadLimitGrowsWithLength) {
    // The limit stays at 900 s up to 10 minutes, then grows 30 s a minute with the fraction cut.
    // For example, 10.5 gives 900 + 0.5 * 30 = 915, and 60.99 gives 900 + 50.99 * 30 = 2429.7, cut
    // to 2429.
    const std::pair<double, std::uint64_t> cases[] = {
        {0, 900}, {-5, 900}, {212.0 / 60, 900}, {10, 900}, {10.5, 915}, {30, 1500}, {60, 2400}, {60.99, 2429},
    };
    for (const auto& [minutes, seconds] : cases) EXPECT_EQ(source_download_limit_seconds(minutes), seconds) << minutes;
    EXPECT_EQ(source_download_limit(60), std::chrono::seconds(2400));
    // A vast length still yields a positive limit.
    EXPECT_GT(source_download_limit_seconds(1e300), 0U);
    const ShortsLimits defaults;
    EXPECT_EQ(defaults.probe, std::chrono::seconds(60));
    EXPECT_EQ(defaults.clip, std::chrono::seconds(300));
    EXPECT_EQ(defaults.source(0), std::chrono::seconds(900));
}

TEST(ShortsFormat, FfmpegSecondsShortestWithoutExponent) {
    // The text is the shortest that reads back as the same double, written without an exponent. So
    // 1e-5 becomes "0.00001" and 1e21 is written out in full; -0.0 prints as "0". 0.1 + 0.2 keeps
    // 17 digits, since no shorter text reads back to it.
    const std::pair<double, std::string> cases[] = {
        {170, "170"},
        {12.5, "12.5"},
        {30, "30"},
        {0, "0"},
        {-0.0, "0"},
        {0.1, "0.1"},
        {1e-5, "0.00001"},
        {1e21, "1000000000000000000000"},
        {100.0 * 10 / 11 - 15, "75.9090909090909"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& [v, s] : cases) EXPECT_EQ(ffmpeg_seconds(v), s) << v;
}

TEST(ShortsFormat, ClockTextCutsTowardZero) {
    // Fractions are dropped and negatives give zero. Hours take as many digits as they need:
    // 3725.9 gives 3600 + 120 + 5 → "01:02:05", and 360000 s is 100 hours.
    const std::pair<double, std::string> cases[] = {
        {170, "00:02:50"}, {200, "00:03:20"},    {3725.9, "01:02:05"},  {0.99, "00:00:00"},
        {-3, "00:00:00"},  {59.999, "00:00:59"}, {360000, "100:00:00"},
    };
    for (const auto& [v, s] : cases) EXPECT_EQ(clock_text(v), s) << v;
}

TEST(ShortsProgress, SourceReportScalesPercentAndBuildsMessage) {
    struct Case {
        double percent;
        std::string speed, eta;
        double want_percent;
        std::string want_message;
    };
    // The download fills 5 to 50 of the job's percent as percent * 0.45 + 5. So 99 gives 49.55,
    // and 250 stops at 50. The message keeps the raw percent with one decimal and adds speed and
    // eta only when they are not empty.
    const Case cases[] = {
        {37.5, "2.50MiB/s", "00:12", 37.5 * 0.45 + 5, "원본 다운로드 · 37.5% · 2.50MiB/s · 00:12 남음"},
        {0, "", "", 5, "원본 다운로드 · 0.0%"},
        {99, "", "", 49.55, "원본 다운로드 · 99.0%"},
        {100, "1KiB/s", "", 50, "원본 다운로드 · 100.0% · 1KiB/s"},
        {250, "", "00:01", 50, "원본 다운로드 · 250.0% · 00:01 남음"},
    };
    for (const auto& c : cases) {
        DownloadProgress line;
        line.percent = c.percent;
        line.speed = c.speed;
        line.eta = c.eta;
        line.total_size = "10.00MiB";
        line.status = "merging";
        line.current_part = 3;
        const auto r = source_progress_report(line);
        // Whatever status and part the line carried, the report says "downloading" with part 0;
        // total_size passes through unchanged.
        EXPECT_EQ(r.status, "downloading");
        EXPECT_DOUBLE_EQ(r.percent, c.want_percent);
        EXPECT_EQ(r.message, c.want_message);
        EXPECT_EQ(r.speed, c.speed);
        EXPECT_EQ(r.eta, c.eta);
        EXPECT_EQ(r.total_size, "10.00MiB");
        EXPECT_EQ(r.current_part, 0U);
    }
}

TEST(ShortsSource, FindsTheFirstEntryWithThisProcessIdAsPrefix) {
    TempDir tmp;
    // Neither 4712 nor 471 begins with the prefix for 4711. A name that does, as "4711.mp4.webm"
    // does, matches whatever follows.
    EXPECT_FALSE(find_source_temp_file(tmp.path(), 4711));
    write_file(tmp / "orvelshorts_src_4712.mp4", "x");
    write_file(tmp / "orvelshorts_src_471.mp4", "x");
    EXPECT_FALSE(find_source_temp_file(tmp.path(), 4711));
    write_file(tmp / "orvelshorts_src_4711.mp4.webm", "x");
    EXPECT_EQ(find_source_temp_file(tmp.path(), 4711), tmp / "orvelshorts_src_4711.mp4.webm");
    write_file(tmp / "orvelshorts_src_47110.mp4", "x");
    const auto found = find_source_temp_file(tmp.path(), 4711);
    ASSERT_TRUE(found);
    // "47110" also begins with "orvelshorts_src_4711", and directory order is not fixed, so either
    // file may be the one found.
    EXPECT_TRUE(*found == tmp / "orvelshorts_src_4711.mp4.webm" || *found == tmp / "orvelshorts_src_47110.mp4");
    // A folder that does not exist gives no file rather than failing.
    EXPECT_FALSE(find_source_temp_file(tmp / "missing", 4711));
}

TEST(ShortsSource, NameThatIsNotTextDoesNotMatch) {
    TempDir tmp;
    // The prefix matches, but the name holds a byte that is not UTF-8, so it is not taken.
    write_file(tmp / "orvelshorts_src_4711\xff.mp4", "x");
    EXPECT_FALSE(find_source_temp_file(tmp.path(), 4711));
}

TEST(ShortsSource, CollectErrorLinesKeepsLinesWithErrorInOrder) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The writer closes its end, which gives read_lines the end of file it reads up to. Without
    // the close, the read would wait forever.
    std::thread writer([fd = fds[1]] {
        const std::string text =
            "WARNING: slow\r\nERROR: first\nerror lower case\n[x] ERROR in the middle\r\nlast ERROR without newline";
        (void)!write(fd, text.data(), text.size());
        close(fd);
    });
    std::string kept;
    read_lines(fds[0], collect_error_lines(kept));
    // Only lines holding "ERROR" in capitals are kept. Their "\r\n" endings are dropped, the
    // unterminated last line counts too, and the kept lines are joined by "\n" with none after the
    // last.
    EXPECT_EQ(kept, "ERROR: first\n[x] ERROR in the middle\nlast ERROR without newline");
    writer.join();
}

}  // namespace
}  // namespace orvel
