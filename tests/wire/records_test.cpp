/*
 * Tests the wire layer in both directions. to_json writes each record as compact JSON with every
 * key in a fixed order, and json_number formats doubles. The read functions take a command's
 * argument object, pick out one key, and accept either an object or a positional array. They
 * report failures as one line that names the argument and the command, followed by the reason.
 */
#include "wire/records.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "wire/options_reader.hpp"

namespace orvel {
namespace {

using nlohmann::json;

// Double fields always carry a decimal point, as in "percent":0.0, while integer fields such as
// current_part print without one.
TEST(WireWrite, EveryKeyInOrderCompact) {
    EXPECT_EQ(wire::to_json(DownloadProgress{}),
              R"({"percent":0.0,"speed":"","eta":"","total_size":"","status":"","message":"","current_part":0,"total_parts":0})");
    // The integer 100 is written as 100.0 because percent is a double field.
    EXPECT_EQ(wire::to_json(SetupProgress{"done", 100, 0, 0, "✅ 설치 완료"}),
              R"({"step":"done","percent":100.0,"downloaded_mb":0.0,"total_mb":0.0,"message":"✅ 설치 완료"})");
    EXPECT_EQ(wire::to_json(VideoInfo{}),
              R"({"title":"","duration":0,"thumbnail":"","uploader":"","view_count":0,"max_height":0,"max_fps":0.0,"max_abr":0.0,"max_vcodec":"","max_acodec":"","is_live":false,"chapter_count":0})");
    EXPECT_EQ(wire::to_json(UpdateStatus{"2024.01.01", "2024.02.02", true}),
              R"({"current_version":"2024.01.01","latest_version":"2024.02.02","update_available":true})");
    EXPECT_EQ(wire::to_json(AppUpdateStatus{"1.0.2", "1.0.2", false, ""}),
              R"({"current_version":"1.0.2","latest_version":"1.0.2","update_available":false,"release_notes_url":""})");
    EXPECT_EQ(wire::to_json(Announcement{}),
              R"({"id":"","title":"","body":"","image_url":"","link_url":"","button_text":"","show_from":"","show_until":"","accent":""})");
    EXPECT_EQ(wire::to_json(std::optional<Announcement>{}), "null");
}

// Each double must print as the text given and parse back to the same value, so 33.333333333333336
// needs all 17 digits. NaN and infinity have no JSON form and become null.
TEST(WireWrite, NumbersAndTexts) {
    struct Case {
        double v;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{12.5, "12.5"}, {0.1, "0.1"}, {33.333333333333336, "33.333333333333336"},
                                           {100, "100.0"}, {-0.0, "-0.0"}, {1e21, "1e+21"},
                                           {std::numeric_limits<double>::quiet_NaN(), "null"},
                                           {std::numeric_limits<double>::infinity(), "null"}}) {
        EXPECT_EQ(wire::json_number(c.v), c.text);
        if (std::string(c.text) != "null") {
            EXPECT_EQ(json::parse(c.text).get<double>(), c.v);
        }
    }
    DownloadProgress p;
    p.percent = std::numeric_limits<double>::quiet_NaN();
    p.message = "say \"hi\"\n\\";
    // The largest u32 here and the largest u64 below must print whole, with no rounding or
    // exponent.
    p.current_part = 4294967295u;
    EXPECT_EQ(wire::to_json(p),
              R"({"percent":null,"speed":"","eta":"","total_size":"","status":"","message":"say \"hi\"\n\\","current_part":4294967295,"total_parts":0})");
    VideoInfo v;
    v.view_count = 18446744073709551615ull;
    EXPECT_NE(wire::to_json(v).find(R"("view_count":18446744073709551615,)"), std::string::npos);
}

json args(const char* text) { return json::parse(text); }

// With no keys present, strings stay empty, booleans false and numbers zero.
TEST(WireRead, EmptyObjectGivesEmptyValues) {
    auto o = wire::read_download_options(args(R"({"opts":{}})"), "download_video");
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_EQ(o->url, "");
    EXPECT_FALSE(o->subtitles_enabled);
    EXPECT_EQ(o->gif_fps, 0u);
    EXPECT_EQ(o->duration_seconds, 0u);
}

// The second "url" wins, so the result is "b". Unknown keys are ignored, including "Url", which
// differs from "url" only in case, and "other", which sits outside opts. Maximum u32 and u64
// values are accepted.
TEST(WireRead, ObjectFormTakesKnownKeysAndTheLastDuplicate) {
    auto o = wire::read_download_options(
        args(R"({"opts":{"url":"a","url":"b","format_id":"mp4-1080","sponsorblock":true,"gif_fps":4294967295,
                 "duration_seconds":18446744073709551615,"extra":{"nested":[1,null]},"Url":5},"other":1})"),
        "download_video");
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_EQ(o->url, "b");
    EXPECT_EQ(o->format_id, "mp4-1080");
    EXPECT_TRUE(o->sponsorblock);
    EXPECT_EQ(o->gif_fps, 4294967295u);
    EXPECT_EQ(o->duration_seconds, 18446744073709551615ull);
}

TEST(WireRead, SignedNonNegativeIntegersAreNumbersToo) {
    // A value built in code holds 3 as a signed integer; it must read like parsed text.
    json built = {{"opts", {{"shorts_count", 3}, {"clip_duration", std::int64_t{-1}}}}};
    auto s = wire::read_shorts_options(built, "generate_shorts");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().find("integer `-1`, expected u32 for `clip_duration`"), std::string::npos) << s.error();
    built["opts"]["clip_duration"] = 30;
    s = wire::read_shorts_options(built, "generate_shorts");
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->shorts_count, 3u);
    EXPECT_EQ(s->clip_duration, 30u);
}

// Array elements fill fields in declaration order, and a short array leaves the remaining fields
// at their defaults.
TEST(WireRead, ArrayFormFillsFieldsInOrder) {
    auto o = wire::read_download_options(args(R"({"opts":["u","mp3"]})"), "download_video");
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_EQ(o->url, "u");
    EXPECT_EQ(o->format_id, "mp3");
    EXPECT_EQ(o->output_dir, "");

    // For shorts options the positions are url, output directory, count, clip duration, crop mode
    // and cookies browser.
    auto s = wire::read_shorts_options(args(R"({"opts":["u","/out",3,30,"blur","chrome"]})"), "generate_shorts");
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->shorts_count, 3u);
    EXPECT_EQ(s->clip_duration, 30u);
    EXPECT_EQ(s->crop_mode, "blur");
    EXPECT_EQ(s->cookies_browser, "chrome");
}

// A whole float such as 15.0 is still refused as a type error, and 1e2 is reported as 100.0. A
// negative or too-large integer is refused as a value error. A 17-element array is refused because
// DownloadOptions takes 16. "Opts" does not match opts.
TEST(WireRead, RefusesWrongShapesWithTheInvalidArgumentText) {
    struct Case {
        const char* args;
        const char* message;  // what the reader's message must say
    };
    const std::string prefix = "invalid args `opts` for command `download_video`: ";
    for (const Case& c : std::vector<Case>{
             {R"({})", "missing required key opts"},
             {R"({"Opts":{}})", "missing required key opts"},
             {R"({"opts":null})", "invalid type: null, expected struct DownloadOptions"},
             {R"({"opts":"x"})", "invalid type: string \"x\", expected struct DownloadOptions"},
             {R"({"opts":{"gif_fps":12.5}})", "invalid type: floating point `12.5`, expected u32 for `gif_fps`"},
             {R"({"opts":{"gif_fps":15.0}})", "invalid type: floating point `15.0`, expected u32 for `gif_fps`"},
             {R"({"opts":{"gif_fps":1e2}})", "invalid type: floating point `100.0`, expected u32 for `gif_fps`"},
             {R"({"opts":{"gif_width":-1}})", "invalid value: integer `-1`, expected u32 for `gif_width`"},
             {R"({"opts":{"gif_fps":4294967296}})", "invalid value: integer `4294967296`, expected u32 for `gif_fps`"},
             {R"({"opts":{"url":null}})", "invalid type: null, expected a string for `url`"},
             {R"({"opts":{"sponsorblock":1}})", "invalid type: integer `1`, expected a boolean for `sponsorblock`"},
             {R"({"opts":{"split_chapters":"true"}})",
              "invalid type: string \"true\", expected a boolean for `split_chapters`"},
             {R"({"opts":{"duration_seconds":-5}})",
              "invalid value: integer `-5`, expected u64 for `duration_seconds`"},
             {R"({"opts":["a","b","c",false,"",false,false,false,"","",false,"",false,0,0,0,"x"]})",
              "invalid length 17, expected DownloadOptions with 16 elements"},
             {R"({"opts":[1]})", "invalid type: integer `1`, expected a string for `url`"},
         }) {
        auto o = wire::read_download_options(args(c.args), "download_video");
        ASSERT_FALSE(o.ok()) << c.args;
        EXPECT_EQ(o.error(), prefix + c.message) << c.args;
    }
    auto s = wire::read_shorts_options(args(R"({"opts":{"shorts_count":"3"}})"), "generate_shorts");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(),
              "invalid args `opts` for command `generate_shorts`: invalid type: string \"3\", expected u32 for "
              "`shorts_count`");
}

// Only the named key is read, so the extra "y" is ignored, and a non-string value is refused with
// the same prefixed message shape.
TEST(WireRead, SingleTextArguments) {
    EXPECT_EQ(*wire::read_text_arg(args(R"({"url":"https://x","y":1})"), "url", "open_url"), "https://x");
    EXPECT_EQ(wire::read_text_arg(args(R"({})"), "url", "open_url").error(),
              "invalid args `url` for command `open_url`: missing required key url");
    EXPECT_EQ(wire::read_text_arg(args(R"({"path":5})"), "path", "open_folder").error(),
              "invalid args `path` for command `open_folder`: invalid type: integer `5`, expected a string for `path`");
}

}  // namespace
}  // namespace orvel
