#include "media/output_names.hpp"

#include <gtest/gtest.h>

#include "media/download/convert.hpp"
#include "media/download/final_path_file.hpp"
#include "media/output_tail.hpp"

namespace orvel {
namespace {

TEST(OutputNames, DerivedFromTheInput) {
    const struct {
        const char* input;
        const char* base;
        const char* mov;
        const char* gif;
    } cases[] = {
        {"/v/lecture.ko.mp4", "lecture.ko", "/v/lecture.ko.mov", "/v/lecture.ko.gif"},
        {"clip.webm", "clip", "clip.mov", "clip.gif"},
        {"/v/noext", "noext", "/v/noext.mov", "/v/noext.gif"},
        {"/v/.hidden", ".hidden", "/v/.hidden.mov", "/v/.hidden.gif"},
        {"/v/a.", "a", "/v/a.mov", "/v/a.gif"},
        {"/a.mp4", "a", "/a.mov", "/a.gif"},
        {"/", "output", "./output.mov", "./output.gif"},
        {"", "output", "./output.mov", "./output.gif"},
        {"/v/..", "output", "/v/output.mov", "/v/output.gif"},
        {"/v/bad\xff.mp4", "output", "/v/output.mov", "/v/output.gif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(base_name(c.input), c.base);
        EXPECT_EQ(sibling_output(c.input, ".mov").native(), c.mov);
        EXPECT_EQ(sibling_output(c.input, ".gif").native(), c.gif);
    }
    EXPECT_EQ(sibling_output("/v/x.mp4", ".mov.part").native(), "/v/x.mov.part");
    EXPECT_EQ(parent_or_current_dir(std::nullopt), ".");
    EXPECT_EQ(parent_or_current_dir(std::filesystem::path("/d")), "/d");
    EXPECT_EQ(folder_part("x.mp4"), std::filesystem::path());
    EXPECT_EQ(folder_part("/"), std::nullopt);
    EXPECT_EQ(path_arg("/ok/경로"), "/ok/경로");
    EXPECT_EQ(path_arg("/bad\xff"), "");
}

TEST(OutputTail, LastLine) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"one", "one"},
        {"a\nb\n", "b"},
        {"a\nb\r\n", "b"},
        {"a\nb\r", "b\r"},
        {"a\n\n", ""},
        {"x\nError opening output\n", "Error opening output"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(last_line(in), out) << in;
}

TEST(OutputTail, ToolErrorTextOfATraceback) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"ERROR: [generic] Unable to download webpage: HTTP Error 404\n",
         "ERROR: [generic] Unable to download webpage: HTTP Error 404\n"},
        {"Traceback (most recent call last):\n  File \"x.py\", line 1\nZeroDivisionError: float division by zero\n",
         "ZeroDivisionError: float division by zero"},
        {"[Cookies] Extracting\nTraceback (most recent call last):\n  File \"a\"\nValueError: one\n\nDuring handling "
         "of "
         "the above exception, another exception occurred:\n\nTraceback (most recent call last):\n  File \"b\"\n"
         "ValueError: unsupported platform: linux \r\n \n",
         "ValueError: unsupported platform: linux"},
        {"said Traceback (most recent call last): in passing", "said Traceback (most recent call last): in passing"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(tool_error_text(in), out) << in;
}

TEST(OutputTail, CauseLineOfAFailedEncode) {
    const std::pair<std::string, std::string> cases[] = {
        // A clip into a full folder: the cause, not the closing line.
        {"[mp4 @ 0x5] Starting second pass: moving the moov atom to the beginning of the file\n"
         "Error writing trailer of /out/a.mp4: No space left on device\n"
         "frame=   60 fps=5.7 q=-1.0 Lsize=       0kB time=00:00:06.71\n"
         "Error closing file /out/a.mp4: No space left on device\n"
         "[aac @ 0x7] Qavg: 63731.773\n"
         "Conversion failed!\n",
         "Error closing file /out/a.mp4: No space left on device"},
        // A message that follows progress text on its line.
        {"frame=    1 size=0kB\rframe=   38 size=216kB   \rav_interleaved_write_frame(): No space left on device\n"
         "Conversion failed!",
         "av_interleaved_write_frame(): No space left on device"},
        {"Failed to inject frame into filter network: Invalid argument\nConversion failed!\n",
         "Failed to inject frame into filter network: Invalid argument"},
        // Nothing names a system error: the last line, as before.
        {"[in @ 0x1] Invalid data found when processing input\nConversion failed!\n", "Conversion failed!"},
        {"No space left on device\nthe end\n", "the end"},  // a cause stands after a colon
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(cause_line(in), out) << in;
}

TEST(FinalPathFile, NonBlankLinesEachOnce) {
    using Paths = std::vector<std::string>;
    const std::pair<std::string_view, Paths> cases[] = {
        {"", {}},
        {" \n\t\r\n", {}},
        {"/a/one.mp4\n  /a/two.mp4 \r\n\n", {"/a/one.mp4", "/a/two.mp4"}},
        {"/a/only.mp4", {"/a/only.mp4"}},
        {"/a/x.mp4\n\u3000\n/a/x.mp4\n", {"/a/x.mp4"}},
    };
    for (const auto& [in, out] : cases) {
        Paths paths;
        for (const auto& f : reported_files_in(in)) paths.push_back(f.path);
        EXPECT_EQ(paths, out) << in;
    }
}

// Each file once, whatever codec or blanks its lines carry; a line with no path after its
// tab names no file.
TEST(FinalPathFile, ReportedFilesEachOnce) {
    const auto files = reported_files_in("aac\t/j/a.mp4\nnone\t /j/a.mp4\naac\t \nNA\t/j/b.mp4\n/j/c.mp4\n");
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& f : files) got.emplace_back(f.acodec, f.path);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"aac", "/j/a.mp4"}, {"NA", "/j/b.mp4"}, {"", "/j/c.mp4"}}));
}

TEST(ProresProgress, OutTimeLines) {
    const struct {
        const char* line;
        double duration;
        bool report;
        const char* message;
        double percent;
    } cases[] = {
        {"out_time=00:01:00.000000", 120, true, "Premiere용 ProRes 변환 중 · 50%", 50},
        {"out_time=00:02:00.000000", 120, true, "Premiere용 ProRes 변환 중 · 100%", 99.9},
        {"out_time=-01:00:00.000000", 120, true, "Premiere용 ProRes 변환 중 · 0%", 0},
        {"out_time=-01:00:00.000000", 0, true, "Premiere용 ProRes 변환 중 · 00:00:00", 99},
        {"out_time=00:01:05.900000", 0, true, "Premiere용 ProRes 변환 중 · 00:01:05", 99},
        {"out_time=123:00:00", -1, true, "Premiere용 ProRes 변환 중 · 123:00:00", 99},
        {"out_time= x:00:30 ", 60, true, "Premiere용 ProRes 변환 중 · 50%", 50},
        {"out_time=00:00:01.5", 120.5, true, "Premiere용 ProRes 변환 중 · 1%", 1.5 / 120.5 * 100},
        {"out_time_ms=60000000", 120, false, "", 0},
        {"out_time_us=60000000", 120, false, "", 0},
        {"out_time=00:60", 120, false, "", 0},
        {"out_time=1:2:3:4", 120, false, "", 0},
        {"out_time", 120, false, "", 0},
        {"progress=end", 120, false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto r = prores_progress(c.line, c.duration);
        ASSERT_EQ(r.has_value(), c.report);
        if (!r) continue;
        EXPECT_EQ(r->message, c.message);
        EXPECT_DOUBLE_EQ(r->percent, c.percent);
        EXPECT_EQ(r->status, "converting");
    }
}

}  // namespace
}  // namespace orvel
