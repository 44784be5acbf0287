#include "tools/yt_dlp_update.hpp"

#include <gtest/gtest.h>

#include "base/sha256.hpp"
#include "support/event_log.hpp"
#include "support/file_server.hpp"
#include "support/temp_dir.hpp"
#include "tools/binaries_ready.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using testing::Served;

struct Release {
    testing::FileServer server;
    testing::TempDir data;
    testing::EventLog log;
    AppHandle app;
    std::string fresh = "#!/bin/sh\necho '  2025.10.22 '\n";

    Release() {
        log.attach(app);
        app.os = &os_profile(Os::linux);
        app.data_dir = data.path();
        app.settings.yt_dlp_download_base = server.url("/dl/");
        app.settings.yt_dlp_release_api_url = server.url("/api/latest");
        app.settings.yt_dlp_asset = "yt-dlp_linux";
        server.put("/dl/SHA2-256SUMS", Served{.body = sha256_hex(fresh) + "  yt-dlp_linux\n"});
        server.put("/dl/yt-dlp_linux", Served{.body = fresh});
    }
    fs::path bin() const { return data / "binaries"; }
    void install(const std::string& body) { testing::write_file(bin() / "yt-dlp", body, true); }
};

std::string printing(const std::string& out, int code = 0) {
    return "#!/bin/sh\nprintf '" + out + "'\nexit " + std::to_string(code) + "\n";
}

TEST(CheckBinariesReady, AllThreeOrNothing) {
    Release r;
    EXPECT_EQ(check_binaries_ready(r.app).value(), false) << "before the first installation: false, not an error";
    for (const char* t : {"yt-dlp", "ffprobe"}) testing::write_file(r.bin() / t, "");
    EXPECT_EQ(check_binaries_ready(r.app).value(), false);
    fs::create_directory(r.bin() / "ffmpeg");  // any kind of entry counts
    EXPECT_EQ(check_binaries_ready(r.app).value(), true);
    r.app.data_dir = err("no home");
    EXPECT_EQ(check_binaries_ready(r.app).error(), "앱 데이터 폴더 접근 실패: no home");
}

TEST(CheckYtDlpUpdate, ComparesTheInstalledVersionWithTheTag) {
    struct Case {
        const char* what;
        std::string program;
        Served release;
        std::string current, latest;
        bool available;
    };
    const std::vector<Case> cases = {
        {"newer tag", printing("2025.01.01\\n"), {.body = R"({"tag_name":"2025.02.02"})"}, "2025.01.01", "2025.02.02", true},
        {"same tag", printing("2025.01.01\\n"), {.body = R"({"tag_name":"2025.01.01"})"}, "2025.01.01", "2025.01.01", false},
        {"spelled differently", printing("2025.01.01"), {.body = R"({"tag_name":"v2025.01.01"})"}, "2025.01.01",
         "v2025.01.01", true},
        {"silent program", printing(""), {.body = R"({"tag_name":"2025.02.02"})"}, "", "2025.02.02", false},
        {"failing program that prints", printing("2024.12.31\\n", 3), {.body = R"({"tag_name":"x"})"}, "2024.12.31",
         "x", true},
        {"error document", printing("1\\n"), {.body = R"({"message":"API rate limit exceeded"})", .status = 403}, "1",
         "", false},
        {"tag not a string", printing("1\\n"), {.body = R"({"tag_name":5})"}, "1", "", false},
        {"not an object", printing("1\\n"), {.body = R"(["tag_name"])"}, "1", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Release r;
        r.install(c.program);
        r.server.put("/api/latest", c.release);
        auto s = check_yt_dlp_update(r.app);
        ASSERT_TRUE(s.ok()) << s.error();
        EXPECT_EQ(s->current_version, c.current);
        EXPECT_EQ(s->latest_version, c.latest);
        EXPECT_EQ(s->update_available, c.available);
    }
}

TEST(CheckYtDlpUpdate, Failures) {
    Release r;
    EXPECT_EQ(check_yt_dlp_update(r.app).error(), kNotInstalledMessage);
    testing::write_file(r.bin() / "yt-dlp", printing("1"));  // not executable
    EXPECT_EQ(check_yt_dlp_update(r.app).error(), "Permission denied (os error 13)");

    r.install(printing("1"));
    r.server.put("/api/latest", Served{.body = "<html>Bad gateway</html>", .status = 502});
    auto s = check_yt_dlp_update(r.app);
    EXPECT_EQ(s.error().rfind("깃허브 응답 파싱 실패: ", 0), 0u) << s.error();
    r.app.settings.yt_dlp_release_api_url = "http://127.0.0.1:1/latest";
    s = check_yt_dlp_update(r.app);
    EXPECT_EQ(s.error().rfind("깃허브 API 요청 실패: ", 0), 0u) << s.error();
}

const std::vector<std::string> kAllTexts = {"체크섬 다운로드 중...", "엔진 다운로드 중...", "체크섬 검증 중...",
                                            "파일 교체 중..."};

TEST(UpdateYtDlp, ReplacesTheVerifiedProgram) {
    Release r;
    r.install(printing("2025.01.01"));
    auto v = update_yt_dlp(r.app);
    ASSERT_TRUE(v.ok()) << v.error();
    EXPECT_EQ(*v, "2025.10.22");
    EXPECT_EQ(r.log.messages("update-progress"), kAllTexts);
    EXPECT_EQ(testing::read_file(r.bin() / "yt-dlp"), r.fresh);
    EXPECT_FALSE(fs::exists(r.bin() / "yt-dlp.exe.new"));
    EXPECT_EQ(fs::status(r.bin() / "yt-dlp").permissions(), fs::perms(0755));
}

TEST(UpdateYtDlp, MismatchLeavesTheInstalledProgram) {
    Release r;
    const std::string old = printing("2025.01.01");
    r.install(old);
    r.server.put("/dl/yt-dlp_linux", Served{.body = "#!/bin/sh\necho evil\n"});
    auto v = update_yt_dlp(r.app);
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error(), "⚠ 체크섬 불일치! 파일이 변조됐을 수 있어 적용을 거부합니다.\n예상: " + sha256_hex(r.fresh) +
                             "\n실제: " + sha256_hex("#!/bin/sh\necho evil\n"));
    EXPECT_EQ(r.log.messages("update-progress"), std::vector<std::string>(kAllTexts.begin(), kAllTexts.begin() + 3));
    EXPECT_EQ(testing::read_file(r.bin() / "yt-dlp"), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(r.bin()), fs::directory_iterator()), 1);
}

TEST(UpdateYtDlp, Failures) {
    {
        Release r;
        EXPECT_EQ(update_yt_dlp(r.app).error(), kNotInstalledMessage);
        EXPECT_TRUE(r.log.events().empty());
    }
    {
        Release r;
        r.install(printing("1"));
        r.server.put("/dl/SHA2-256SUMS", Served{.body = "abc  yt-dlp_linux.zip\n"});
        EXPECT_EQ(update_yt_dlp(r.app).error(), "SHA256SUMS에서 다운로드 엔진 항목을 찾을 수 없습니다");
        EXPECT_EQ(r.log.messages("update-progress"), std::vector<std::string>{"체크섬 다운로드 중..."});
    }
    {
        Release r;
        r.install(printing("1"));
        r.app.settings.yt_dlp_download_base = "http://127.0.0.1:1/dl/";
        EXPECT_EQ(update_yt_dlp(r.app).error().rfind("체크섬 다운로드 실패: ", 0), 0u);
    }
    {
        // The temporary name is taken by a folder: nothing can be written.
        Release r;
        r.install(printing("1"));
        fs::create_directories(r.bin() / "yt-dlp.exe.new");
        EXPECT_EQ(update_yt_dlp(r.app).error(), "임시 파일 쓰기 실패: Is a directory (os error 21)");
        EXPECT_EQ(testing::read_file(r.bin() / "yt-dlp"), printing("1"));
    }
    {
        // A folder in the program's place cannot be replaced by a rename; the verified
        // download stays beside it.
        Release r;
        fs::create_directories(r.bin() / "yt-dlp" / "inside");
        auto v = update_yt_dlp(r.app);
        EXPECT_EQ(v.error(), "파일 교체 실패 (다운로드 중이면 종료 후 다시 시도): Is a directory (os error 21)");
        EXPECT_EQ(r.log.messages("update-progress"), kAllTexts);
        EXPECT_EQ(testing::read_file(r.bin() / "yt-dlp.exe.new"), r.fresh);
    }
}

}  // namespace
}  // namespace orvel
