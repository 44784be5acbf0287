#include "tools/tools_dir.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace orvel {
namespace {

using testing::TempDir;

TEST(ToolsDir, BinariesDirDoesNotNeedTheFolder) {
    TempDir dir;
    AppHandle app;
    app.data_dir = dir / "missing";
    auto bins = binaries_dir(app);
    ASSERT_TRUE(bins.ok());
    EXPECT_EQ(*bins, dir / "missing" / "binaries");
    EXPECT_FALSE(std::filesystem::exists(*bins));

    auto missing = resolve_binary(app, tool_name("yt-dlp"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), kNotInstalledMessage);
}

TEST(ToolsDir, NoDataFolderIsReportedWithThePlatformMessage) {
    AppHandle app;
    app.data_dir = err("HOME is not set");
    EXPECT_EQ(binaries_dir(app).error(), "앱 데이터 폴더 접근 실패: HOME is not set");
    EXPECT_EQ(resolve_binary(app, "ffmpeg").error(), "앱 데이터 폴더 접근 실패: HOME is not set");
}

TEST(ToolsDir, ResolvesAnyExistingEntryFollowingLinks) {
    TempDir dir;
    AppHandle app;
    app.data_dir = dir.path();
    const auto bins = dir / "binaries";
    testing::write_file(bins / "ffprobe", "x");                 // a file, not even executable
    std::filesystem::create_directories(bins / "yt-dlp");       // a folder passes too
    std::filesystem::create_symlink(bins / "nowhere", bins / "ffmpeg");  // dangling link fails

    EXPECT_EQ(*resolve_binary(app, "ffprobe"), bins / "ffprobe");
    EXPECT_EQ(*resolve_binary(app, "yt-dlp"), bins / "yt-dlp");
    EXPECT_EQ(resolve_binary(app, "ffmpeg").error(), kNotInstalledMessage);

    testing::write_file(bins / "real-ffmpeg", "x");
    std::filesystem::remove(bins / "ffmpeg");
    std::filesystem::create_symlink(bins / "real-ffmpeg", bins / "ffmpeg");
    EXPECT_TRUE(resolve_binary(app, "ffmpeg").ok());
}

TEST(ToolsDir, ToolNamesAreUnchanged) {
    for (const char* t : {"yt-dlp", "ffmpeg", "ffprobe"}) EXPECT_EQ(tool_name(t), t);
}

TEST(OsProfile, LocalDataFolders) {
    testing::ScopedEnv home("HOME", "/home/u");
    {
        testing::ScopedEnv xdg("XDG_DATA_HOME", "");
        EXPECT_EQ(*local_data_dir(os_profile(Os::linux), "com.halvern.reelfetch"),
                  "/home/u/.local/share/com.halvern.reelfetch");
        EXPECT_EQ(*local_data_dir(os_profile(Os::macos), "com.halvern.reelfetch"),
                  "/home/u/Library/Application Support/com.halvern.reelfetch");
    }
    {
        testing::ScopedEnv xdg("XDG_DATA_HOME", "/data");
        EXPECT_EQ(*local_data_dir(os_profile(Os::linux), "id"), "/data/id");
    }
    {
        testing::ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
        EXPECT_EQ(*local_data_dir(os_profile(Os::linux), "id"), "/home/u/.local/share/id");
    }
}

TEST(OsProfile, ProfilesDifferOnlyInData) {
    const auto& mac = os_profile(Os::macos);
    const auto& lin = os_profile(Os::linux);
    EXPECT_EQ(mac.opener, "open");
    EXPECT_EQ(lin.opener, "xdg-open");
    EXPECT_TRUE(mac.signs_tools);
    EXPECT_FALSE(lin.signs_tools);
    EXPECT_EQ(mac.version_entry_keys[0], "macos-x86_64");
    EXPECT_EQ(mac.version_entry_keys[1], "macos-universal");
    EXPECT_EQ(lin.version_entry_keys[0], "linux-x86_64");
    EXPECT_EQ(mac.installer_suffix, ".dmg");
    EXPECT_EQ(lin.installer_suffix, ".deb");
    EXPECT_EQ(&native_os_profile(), &lin);
    EXPECT_FALSE(parse_os("windows").ok());
}

}  // namespace
}  // namespace orvel
