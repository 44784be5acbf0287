// The probe against a stand-in yt-dlp.

#include <gtest/gtest.h>

#include "media/fake_tools.hpp"
#include "media/probe/get_video_info.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {
namespace {

// With no yt-dlp installed in the fake tools folder, the probe's error is exactly the
// not-installed message, with nothing added.
TEST(GetVideoInfo, MissingToolIsReportedUnchanged) {
    testing::FakeTools tools;
    EXPECT_EQ(get_video_info(tools.app(), "https://a").error(), kNotInstalledMessage);
}

TEST(GetVideoInfo, PassesTheUrlAfterTheOptionsAndReadsTheJsonLine) {
    testing::FakeTools tools;
    tools.install("yt-dlp");
    // The output starts with a non-JSON line, then an indented object ending in \r\n, then a
    // second object. Only the first object line is read, and its 3.5-second duration comes back
    // truncated to 3.
    tools.script("yt-dlp", "stdout", "[generic] noise\n   {\"title\":\"제목\",\"duration\":3.5}\r\n{\"title\":\"second\"}\n");
    auto info = get_video_info(tools.app(), "-x --exec evil");
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_EQ(info->title, "제목");
    EXPECT_EQ(info->duration, 3u);
    // The URL follows "--", after the fixed options, so text shaped like options is passed as the
    // URL rather than read as flags.
    EXPECT_EQ(tools.argv("yt-dlp"),
              (std::vector<std::string>{"-j", "--no-warnings", "--no-playlist", "--", "-x --exec evil"}));
}

// With a nonzero exit, the error is stderr trimmed of surrounding white space, and stdout is not
// read. With a zero exit and no object line, the error is the fixed no-information message.
TEST(GetVideoInfo, Failures) {
    struct Case {
        const char* exit_code;
        const char* out;
        const char* err;
        const char* error;
    } cases[] = {
        {"1", "{\"title\":\"ignored\"}\n", "  ERROR: Unsupported URL\n", "ERROR: Unsupported URL"},
        {"1", "", " \n\t", ""},
        {"0", "", "", "엔진이 영상 정보를 반환하지 않았습니다"},
        {"0", "no json\n[]\n", "", "엔진이 영상 정보를 반환하지 않았습니다"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        testing::FakeTools tools;
        tools.install("yt-dlp");
        tools.script("yt-dlp", "exit", c.exit_code);
        tools.script("yt-dlp", "stdout", c.out);
        tools.script("yt-dlp", "stderr", c.err);
        auto info = get_video_info(tools.app(), "https://a");
        ASSERT_FALSE(info.ok());
        EXPECT_EQ(info.error(), c.error);
    }
    testing::FakeTools tools;
    tools.install("yt-dlp");
    // An object line followed by trailing text reaches the JSON reader and fails with its parse
    // error.
    tools.script("yt-dlp", "stdout", "{\"a\":1} tail\n");
    EXPECT_NE(get_video_info(tools.app(), "https://a").error().find("parse error"), std::string::npos);
}

TEST(GetVideoInfo, ToolThatCannotStart) {
    testing::FakeTools tools;
    testing::write_file(tools.bins() / "yt-dlp", "not a program");  // no exec permission
    // A file without exec permission fails to start, and the operating system's error text is
    // passed through unchanged.
    EXPECT_EQ(get_video_info(tools.app(), "https://a").error(), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace orvel
