#include "app/config.hpp"

#include <gtest/gtest.h>

#include "app/app_handle.hpp"

namespace orvel {
namespace {

TEST(Config, IdentityAndVersion) {
    const auto& id = config::identity();
    EXPECT_EQ(id.product_name, "Orvel 유튜브 다운로더");
    EXPECT_EQ(id.executable, "OrvelDownloader");
    EXPECT_EQ(id.identifier, "com.halvern.reelfetch");
    EXPECT_EQ(id.package_name, "reelfetch");
    auto v = config::app_version();
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(*v, (SemVer{1, 0, 2, {}, {}}));
    EXPECT_EQ(v->render(), "1.0.2");
}

TEST(Config, MainWindow) {
    const auto& w = config::main_window();
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.title, config::identity().product_name);
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.width, 760);
    EXPECT_EQ(w.height, 920);
    EXPECT_EQ(w.min_width, 640);
    EXPECT_EQ(w.min_height, 720);
    EXPECT_TRUE(w.resizable && w.visible && w.focus && w.decorations && w.closable);
    EXPECT_FALSE(w.fullscreen || w.maximized || w.transparent || w.always_on_top);
    ASSERT_EQ(config::icon_files().size(), 5u);
    EXPECT_EQ(config::icon_files()[0], "icons/32x32.png");
}

TEST(Config, BuiltInSettingsPerProfile) {
    const Settings mac = builtin_settings(Os::macos);
    const Settings lin = builtin_settings(Os::linux);
    EXPECT_EQ(mac.yt_dlp_asset, "yt-dlp_macos");
    EXPECT_EQ(lin.yt_dlp_asset, "yt-dlp_linux");
    EXPECT_EQ(mac.maker_base_url.rfind("https://", 0), 0u);
    EXPECT_EQ(mac.maker_base_url.back(), '/');
    ASSERT_EQ(mac.tool_archives.size(), 2u);
    EXPECT_EQ(mac.tool_archives[0].tool, "ffmpeg");
    EXPECT_EQ(mac.tool_archives[1].tool, "ffprobe");
    EXPECT_TRUE(validate_settings(mac).ok());
    EXPECT_TRUE(validate_settings(lin).ok());
    for (const auto& a : mac.tool_archives) EXPECT_EQ(a.url.rfind("https://", 0), 0u) << a.url;
}

TEST(Config, ArchiveDigestsArePinnedOrMarkedUnpinned) {
    auto with_digest = [](const std::string& sha, const std::string& program_sha) {
        return apply_settings_overrides(builtin_settings(Os::linux),
                                        R"({"tool_archives":[{"tool":"ffmpeg","url":"https://x/f.zip","sha256":")" + sha +
                                            R"(","program_sha256":")" + program_sha + R"("}]})");
    };
    const std::string d(64, 'c');
    auto s = with_digest(d, d);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_TRUE(s->tool_archives[0].pinned());
    s = with_digest("unpinned", d);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_FALSE(s->tool_archives[0].pinned());
    EXPECT_FALSE(with_digest(d, "unpinned")->tool_archives[0].pinned());
    // An all-zero placeholder would only fail after a whole download.
    EXPECT_FALSE(with_digest(std::string(64, '0'), d).ok());
    EXPECT_FALSE(with_digest("Unpinned", d).ok());
    EXPECT_FALSE(with_digest("", d).ok());
}

TEST(Config, SettingsOverrides) {
    const std::string digest(64, 'a');
    auto s = apply_settings_overrides(builtin_settings(Os::linux),
                                      R"({"maker_base_url":"http://127.0.0.1:8080/","yt_dlp_asset":"yt-dlp",
                                          "tool_archives":[{"tool":"ffprobe","url":"http://127.0.0.1:1/p.zip","sha256":")" +
                                          digest + R"(","program_sha256":")" + digest + R"("}]})");
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->maker_base_url, "http://127.0.0.1:8080/");
    EXPECT_EQ(s->yt_dlp_asset, "yt-dlp");
    ASSERT_EQ(s->tool_archives.size(), 1u);
    EXPECT_EQ(s->tool_archives[0].tool, "ffprobe");
    EXPECT_EQ(s->yt_dlp_download_base, builtin_settings(Os::linux).yt_dlp_download_base);

    for (const char* bad : {R"([])", R"({"makerBaseUrl":"https://x/"})", R"({"maker_base_url":"https://x"})",
                            R"({"maker_base_url":"ftp://x/"})", R"({"yt_dlp_asset":5})", R"({"yt_dlp_asset":"a/b"})",
                            R"({"tool_archives":[{"tool":"ffmpeg","url":"http://x/","sha256":"AB","program_sha256":"ab"}]})",
                            R"({"tool_archives":[{"tool":"sh","url":"http://x/"}]})", "not json"}) {
        EXPECT_FALSE(apply_settings_overrides(builtin_settings(Os::linux), bad).ok()) << bad;
    }
}

}  // namespace
}  // namespace orvel
