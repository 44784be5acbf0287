/*
 * Unit tests for the pure helpers behind the probe: picking the first JSON object line from
 * yt-dlp's output, turning codec ids into short labels, and building the video summary from one
 * JSON description. Each table-driven test traces its cases with SCOPED_TRACE, so a failing row
 * names its input. The JSON cases show which field types are accepted, how numbers saturate or
 * fall back to zero, and how the best video and audio formats are chosen.
 */
#include "media/probe/get_video_info.hpp"

#include <gtest/gtest.h>

#include "media/probe/simplify_codec.hpp"

namespace orvel {
namespace {

// A line counts only when, after trimming white space (Unicode spaces such as U+3000 and a
// trailing \r included), it begins with '{'. Its validity as JSON is not checked, so "{x" is
// returned, while "a { b" and "[1,2]" are not. A final line without a newline counts too.
TEST(FirstJsonLine, FindsTheFirstObjectLine) {
    struct Case {
        std::string_view text;
        std::optional<std::string_view> line;
    } cases[] = {
        {"", std::nullopt},
        {"no json here\n[1,2]\n", std::nullopt},
        {"   \n\t\n", std::nullopt},
        {"warning\n   {\"a\":1}\r\n{\"b\":2}\n", "{\"a\":1}"},
        {"{\"last\":true}", "{\"last\":true}"},
        {"x\n\u3000{\"wide space\":1}\u3000", "{\"wide space\":1}"},
        {"a { b\n{x", "{x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(first_json_line(c.text), c.line);
    }
}

// The part before the first '.' picks the label, case-insensitively. Known families get fixed
// names, so avc1 and h264 both give H.264. Others, hvc1 and vp09 included, are upper-cased whole,
// so "flac.x.y" gives FLAC.
TEST(SimplifyCodec, Labels) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"avc1.64001F", "H.264"}, {"h264", "H.264"},  {"av01.0.08M.08", "AV1"}, {"vp9", "VP9"},
        {"vp8.0", "VP8"},         {"hev1.1.6", "H.265"}, {"h265", "H.265"},   {"opus", "Opus"},
        {"OPUS", "Opus"},         {"mp4a.40.2", "AAC"}, {"aac", "AAC"},       {"mp3", "MP3"},
        {"hvc1.1.6.L93", "HVC1"}, {"vp09.00.40.08", "VP09"}, {"ec-3", "EC-3"}, {"", ""},
        {"a", "A"},               {"xavc", "XAVC"},     {"flac.x.y", "FLAC"},
        // Full case mapping: one code point may become two, both ways.
        {"\u00df.1", "SS"},        {"\ufb00", "FF"},     {"\u0130", "I\u0307"},
    };
    for (const auto& [id, label] : cases) {
        SCOPED_TRACE(std::string(id));
        EXPECT_EQ(simplify_codec(id), label);
    }
}

// An empty object gives the placeholder title and zero or empty for every other field.
TEST(VideoInfoFromJson, EmptyDescription) {
    auto info = video_info_from_json("{}");
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->title, "(제목 없음)");
    EXPECT_EQ(info->duration, 0u);
    EXPECT_EQ(info->thumbnail, "");
    EXPECT_EQ(info->uploader, "");
    EXPECT_EQ(info->view_count, 0u);
    EXPECT_EQ(info->max_height, 0u);
    EXPECT_EQ(info->max_fps, 0);
    EXPECT_EQ(info->max_abr, 0);
    EXPECT_EQ(info->max_vcodec, "");
    EXPECT_EQ(info->max_acodec, "");
    EXPECT_FALSE(info->is_live);
    EXPECT_EQ(info->chapter_count, 0u);
}

// A duration of 59.9 truncates to 59, while -3 and the string "60" give 0, and 1e30 saturates to
// UINT64_MAX. view_count takes only whole numbers, so 1234.0 and -1 give 0. A null or non-string
// title gives the placeholder, but an empty string stays empty. Chapters count only when they are
// an array. is_live is true for a boolean true, or for a live_status of is_live or is_upcoming,
// even when is_live is false.
TEST(VideoInfoFromJson, TopLevelFields) {
    struct Case {
        const char* json;
        const char* title;
        std::uint64_t duration;
        std::uint64_t view_count;
        bool is_live;
        std::uint64_t chapters;
    } cases[] = {
        {R"({"title":"","duration":59.9,"view_count":1234,"chapters":[{},{}]})", "", 59, 1234, false, 2},
        {R"({"title":null,"duration":-3,"view_count":1234.0,"chapters":{}})", "(제목 없음)", 0, 0, false, 0},
        {R"({"title":7,"duration":"60","view_count":-1,"is_live":true})", "(제목 없음)", 0, 0, true, 0},
        {R"({"title":"t","duration":1e30,"live_status":"is_upcoming","is_live":false})", "t", UINT64_MAX, 0, true,
         0},
        {R"({"title":"t","duration":12,"live_status":"is_live"})", "t", 12, 0, true, 0},
        {R"({"title":"t","live_status":"was_live","is_live":"true"})", "t", 0, 0, false, 0},
        {R"({"title":"t","view_count":18446744073709551615})", "t", 0, UINT64_MAX, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto info = video_info_from_json(c.json);
        ASSERT_TRUE(info.ok());
        EXPECT_EQ(info->title, c.title);
        EXPECT_EQ(info->duration, c.duration);
        EXPECT_EQ(info->view_count, c.view_count);
        EXPECT_EQ(info->is_live, c.is_live);
        EXPECT_EQ(info->chapter_count, c.chapters);
    }
    auto texts = video_info_from_json(R"({"thumbnail":"http://t/x.jpg","uploader":"누군가"})");
    EXPECT_EQ(texts->thumbnail, "http://t/x.jpg");
    EXPECT_EQ(texts->uploader, "누군가");
    // An uploader that is not a string gives an empty string.
    EXPECT_EQ(video_info_from_json(R"({"thumbnail":1,"uploader":[]})")->uploader, "");
}

// A format counts as video when vcodec is present and not "none" and its height is a whole number.
// The highest height wins, then the higher fps, and a missing fps is taken as 0. Audio needs an
// acodec other than "none" and is ranked by abr alone.
TEST(VideoInfoFromJson, BestFormats) {
    struct Case {
        const char* formats;
        std::uint64_t height;
        double fps;
        const char* vcodec;
        double abr;
        const char* acodec;
    } cases[] = {
        // An audio-only or codec-less format never sets the height.
        {R"([{"vcodec":"none","height":2160},{"vcodec":"avc1.4d","height":1080,"fps":30},{"height":4320}])", 1080, 30,
         "H.264", 0, ""},
        // Equal frame rates: the later format wins; a strictly higher one is kept.
        {R"([{"vcodec":"avc1","height":720,"fps":30},{"vcodec":"vp9","height":720,"fps":30}])", 720, 30, "VP9", 0, ""},
        {R"([{"vcodec":"avc1","height":720,"fps":60},{"vcodec":"vp9","height":720,"fps":30}])", 720, 60, "H.264", 0, ""},
        // A height written as 1080.0 is no whole count.
        {R"([{"vcodec":"avc1","height":1080.0,"fps":60},{"vcodec":"vp9","height":480}])", 480, 0, "VP9", 0, ""},
        // An empty codec string is a real codec.
        {R"([{"vcodec":"","height":360,"fps":25}])", 360, 25, "", 0, ""},
        // Missing abr counts as 0, and the later equal one wins.
        {R"([{"acodec":"mp4a.40.2"},{"acodec":"opus","abr":0}])", 0, 0, "", 0, "Opus"},
        {R"([{"acodec":"opus","abr":160.5},{"acodec":"mp4a","abr":128},{"acodec":"none","abr":999}])", 0, 0, "", 160.5,
         "Opus"},
        // A combined format counts for both; non-objects match nothing.
        {R"([1,"x",null,{"vcodec":"av01","acodec":"mp4a","height":240,"fps":24,"abr":96}])", 240, 24, "AV1", 96, "AAC"},
        // No whole-count height: formats at height 0 stand for the best height.
        {R"([{"vcodec":"avc1","fps":30},{"vcodec":"vp8","height":0,"fps":15}])", 0, 15, "VP8", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formats);
        auto info = video_info_from_json(std::string(R"({"formats":)") + c.formats + "}");
        ASSERT_TRUE(info.ok());
        EXPECT_EQ(info->max_height, c.height);
        EXPECT_DOUBLE_EQ(info->max_fps, c.fps);
        EXPECT_EQ(info->max_vcodec, c.vcodec);
        EXPECT_DOUBLE_EQ(info->max_abr, c.abr);
        EXPECT_EQ(info->max_acodec, c.acodec);
    }
    // formats must be an array; an object in its place is ignored.
    EXPECT_EQ(video_info_from_json(R"({"formats":{"vcodec":"avc1","height":1}})")->max_height, 0u);
}

// Trailing text, an unclosed object and a missing value all fail with the reader's parse error
// text.
TEST(VideoInfoFromJson, ReaderMessageForBadJson) {
    for (const char* bad : {"{\"a\":1} trailing", "{", "{\"a\":}"}) {
        auto info = video_info_from_json(bad);
        ASSERT_FALSE(info.ok()) << bad;
        EXPECT_NE(info.error().find("parse error"), std::string::npos) << info.error();
    }
}

}  // namespace
}  // namespace orvel
