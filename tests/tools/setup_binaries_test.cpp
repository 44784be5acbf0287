#include "tools/setup_binaries.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "base/sha256.hpp"
#include "base/subprocess.hpp"
#include "net/http_client.hpp"
#include "support/event_log.hpp"
#include "support/eventually.hpp"
#include "support/file_server.hpp"
#include "support/gate.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_builder.hpp"
#include "tools/tools_lock.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using testing::Served;

std::string text_upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string script(const std::string& says) { return "#!/bin/sh\necho " + says + "\n"; }

// A release folder with yt-dlp and its checksum list, and the two archives.
struct Sources {
    testing::FileServer server;
    testing::TempDir data;
    testing::EventLog log;
    AppHandle app;
    std::string yt_dlp = script("yt-dlp-from-release");
    std::string ffmpeg = script("ffmpeg-from-archive");
    std::string ffprobe = script("ffprobe-from-archive");

    Sources() {
        log.attach(app);
        app.os = &os_profile(Os::linux);
        app.data_dir = data.path();
        app.settings.yt_dlp_download_base = server.url("/release/");
        app.settings.yt_dlp_asset = "yt-dlp_linux";
        serve_sums(sha256_hex(yt_dlp) + "  yt-dlp_linux\n");
        server.put("/release/yt-dlp_linux", Served{.body = yt_dlp});
        add_archive("ffmpeg", testing::make_zip({{"ffmpeg-8.0/", ""}, {"ffmpeg-8.0/ffmpeg", ffmpeg}}), ffmpeg);
        add_archive("ffprobe", testing::make_zip({{"ffprobe", ffprobe}}), ffprobe);
    }
    void serve_sums(std::string text) { server.put("/release/SHA2-256SUMS", Served{.body = std::move(text)}); }
    void add_archive(const std::string& tool, const std::string& zip, const std::string& program) {
        server.put("/archives/" + tool + ".zip", Served{.body = zip});
        std::erase_if(app.settings.tool_archives, [&](const ToolArchive& a) { return a.tool == tool; });
        app.settings.tool_archives.push_back(
            {tool, server.url("/archives/" + tool + ".zip"), sha256_hex(zip), sha256_hex(program)});
        std::sort(app.settings.tool_archives.begin(), app.settings.tool_archives.end(),
                  [](const ToolArchive& a, const ToolArchive& b) { return a.tool < b.tool; });
    }
    fs::path bin() const { return data / "binaries"; }
    void preinstall(const std::string& tool) { testing::write_file(bin() / tool, "old " + tool, true); }
    // What the folder holds besides its lock file.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        if (fs::exists(bin()))
            for (const auto& e : fs::directory_iterator(bin()))
                if (e.path().filename() != kToolsLockName) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> steps() const {
        std::vector<std::string> out;
        for (const auto& e : log.events()) out.push_back(e.payload["step"]);
        return out;
    }
};

const std::vector<std::string> kAllThree = {"ffmpeg", "ffprobe", "yt-dlp"};

TEST(SetupBinaries, InstallsAllThreeInOrderWithReports) {
    Sources s;
    auto r = setup_binaries(s.app);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "ok");
    EXPECT_EQ(s.files(), kAllThree) << "no temporary file is left";
    for (const auto& tool : kAllThree) {
        struct stat st {};
        ::stat((s.bin() / tool).c_str(), &st);
        EXPECT_EQ(st.st_mode & 07777, 0755u) << tool;
        SpawnSpec run;
        run.program = s.bin() / tool;
        auto out = run_collect(run);
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(out->out, tool + "-from-" + (tool == "yt-dlp" ? "release" : "archive") + "\n");
    }
    EXPECT_EQ(s.server.requests(), (std::vector<std::string>{"/release/SHA2-256SUMS", "/release/yt-dlp_linux",
                                                             "/archives/ffmpeg.zip", "/archives/ffprobe.zip"}));
    const auto m = s.log.messages("setup-progress");
    const std::vector<std::string> expected = {"엔진 체크섬 가져오는 중...",
                                               "다운로드 엔진 완료 · 0.0MB",
                                               "ffmpeg 압축 파일 완료 · 0.0MB",
                                               "ffmpeg 압축 해제 중...",
                                               "ffprobe 압축 파일 완료 · 0.0MB",
                                               "ffprobe 압축 해제 중...",
                                               "✅ 설치 완료"};
    EXPECT_EQ(m, expected);
    EXPECT_EQ(s.steps(),
              (std::vector<std::string>{"yt-dlp", "yt-dlp", "ffmpeg", "extract", "ffmpeg", "extract", "done"}));
    const auto done = s.log.events().back().payload;
    EXPECT_EQ(done, nlohmann::json::parse(
                        R"({"step":"done","percent":100,"downloaded_mb":0,"total_mb":0,"message":"✅ 설치 완료"})"));
}

TEST(SetupBinaries, PresentToolsArePassedOver) {
    {
        Sources s;
        for (const auto& t : kAllThree) s.preinstall(t);
        ASSERT_TRUE(setup_binaries(s.app).ok());
        EXPECT_TRUE(s.server.requests().empty());
        EXPECT_EQ(s.log.messages("setup-progress"), std::vector<std::string>{"✅ 설치 완료"});
    }
    {
        Sources s;
        s.preinstall("yt-dlp");
        s.preinstall("ffmpeg");
        ASSERT_TRUE(setup_binaries(s.app).ok());
        EXPECT_EQ(s.server.requests(), std::vector<std::string>{"/archives/ffprobe.zip"});
        EXPECT_EQ(s.steps(), (std::vector<std::string>{"ffmpeg", "extract", "done"}));
        EXPECT_EQ(testing::read_file(s.bin() / "ffmpeg"), "old ffmpeg");
        EXPECT_EQ(testing::read_file(s.bin() / "ffprobe"), s.ffprobe);
    }
}

TEST(SetupBinaries, ChecksumListInUpperCaseWithCarriageReturns) {
    Sources s;
    s.preinstall("ffmpeg");
    s.preinstall("ffprobe");
    s.serve_sums("0000  yt-dlp_linux_aarch64\r\n" + text_upper(sha256_hex(s.yt_dlp)) + "  yt-dlp_linux\r\n");
    ASSERT_TRUE(setup_binaries(s.app).ok());
    EXPECT_EQ(testing::read_file(s.bin() / "yt-dlp"), s.yt_dlp);
}

TEST(SetupBinaries, TamperedDownloadsAreRemovedWithTheThreeLineMessage) {
    struct Case {
        const char* what;
        std::function<void(Sources&)> tamper;
        std::string headline;
        std::vector<std::string> left;
    };
    const std::string evil = script("evil");
    const std::vector<Case> cases = {
        {"yt-dlp",
         [&](Sources& s) { s.server.put("/release/yt-dlp_linux", Served{.body = evil}); },
         "다운로드 엔진 체크섬 불일치 (변조 의심)",
         {}},
        {"archive",
         [&](Sources& s) {
             s.server.put("/archives/ffmpeg.zip", Served{.body = testing::make_zip({{"ffmpeg", evil}})});
         },
         "ffmpeg 압축 파일 체크섬 불일치 (변조 의심)",
         {"yt-dlp"}},
        // The archive matches its digest but the program inside is not the pinned one.
        {"program",
         [&](Sources& s) {
             const std::string zip = testing::make_zip({{"ffmpeg", evil}});
             s.add_archive("ffmpeg", zip, s.ffmpeg);
         },
         "ffmpeg 실행파일 체크섬 불일치 (변조 의심)",
         {"yt-dlp"}},
        {"error page for the archive",
         [&](Sources& s) {
             s.server.put("/archives/ffmpeg.zip", Served{.body = "<html>Not Found</html>", .status = 404});
         },
         "ffmpeg 압축 파일 체크섬 불일치 (변조 의심)",
         {"yt-dlp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sources s;
        c.tamper(s);
        const std::string expected = c.headline.rfind("다운로드", 0) == 0 ? sha256_hex(s.yt_dlp)
                                     : c.headline.find("실행파일") != std::string::npos
                                         ? s.app.settings.tool_archives[0].program_sha256
                                         : s.app.settings.tool_archives[0].sha256;
        auto r = setup_binaries(s.app);
        ASSERT_FALSE(r.ok());
        const auto first_nl = r.error().find('\n');
        ASSERT_NE(first_nl, std::string::npos) << r.error();
        EXPECT_EQ(r.error().substr(0, first_nl), c.headline);
        EXPECT_EQ(r.error().substr(first_nl + 1, 8 + 64), "예상: " + expected) << r.error();
        EXPECT_NE(r.error().find("\n실제: "), std::string::npos);
        EXPECT_EQ(r.error().size(), c.headline.size() + 2 * (1 + 8 + 64));
        EXPECT_EQ(s.files(), c.left);
    }
}

TEST(SetupBinaries, ErrorPageForTheChecksumList) {
    Sources s;
    s.server.put("/release/SHA2-256SUMS", Served{.body = "<html>rate limited</html>", .status = 403});
    auto r = setup_binaries(s.app);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "SHA256SUMS에서 다운로드 엔진 항목을 찾을 수 없음");
    EXPECT_EQ(s.server.requests(), std::vector<std::string>{"/release/SHA2-256SUMS"});
}

TEST(SetupBinaries, LeftoverTemporaryArchiveIsRemovedFirst) {
    Sources s;
    s.preinstall("yt-dlp");
    s.preinstall("ffprobe");
    // Were the leftover written through instead of removed, the outside file would change.
    testing::TempDir outside;
    testing::write_file(outside / "keep", "keep");
    fs::create_directories(s.bin());
    fs::create_symlink(outside / "keep", s.bin() / "ffmpeg.zip.tmp");
    // What a killed run leaves under a name of its own goes too.
    testing::write_file(s.bin() / "ffmpeg.zip.tmp.k3J9aB7q", "partial");
    ASSERT_TRUE(setup_binaries(s.app).ok());
    EXPECT_EQ(testing::read_file(outside / "keep"), "keep");
    EXPECT_EQ(s.files(), kAllThree);
}

TEST(SetupBinaries, ArchiveWithoutTheProgramLeavesNoTemporaryFile) {
    Sources s;
    s.preinstall("yt-dlp");
    s.preinstall("ffprobe");
    const std::string zip = testing::make_zip({{"bin/ffmpeg.exe", s.ffmpeg}});
    s.add_archive("ffmpeg", zip, s.ffmpeg);
    auto r = setup_binaries(s.app);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "zip에서 ffmpeg 를 찾을 수 없음");
    EXPECT_EQ(s.files(), (std::vector<std::string>{"ffprobe", "yt-dlp"}));
}

TEST(SetupBinaries, UnpinnedRowFailsBeforeAnyDownload) {
    Sources s;
    s.app.settings.tool_archives[1].sha256 = std::string(kUnpinnedDigest);  // ffprobe
    auto r = setup_binaries(s.app);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("ffprobe 압축 파일의 체크섬이 아직 고정되지 않아 설치할 수 없습니다", 0), 0u)
        << r.error();
    EXPECT_TRUE(s.server.requests().empty());
    EXPECT_TRUE(s.log.events().empty());

    // An unpinned row whose tool is present is never needed.
    s.preinstall("ffprobe");
    ASSERT_TRUE(setup_binaries(s.app).ok());
    EXPECT_EQ(s.files(), kAllThree);
}

TEST(SetupBinaries, FolderAndFinalCheckFailures) {
    {
        Sources s;
        s.app.data_dir = err("no home");
        EXPECT_EQ(setup_binaries(s.app).error(), "앱 데이터 폴더 접근 실패: no home");
    }
    {
        Sources s;
        testing::write_file(s.data / "file", "");
        s.app.data_dir = s.data / "file";
        EXPECT_EQ(setup_binaries(s.app).error(), "Not a directory (os error 20)");
    }
    {
        // No row names ffprobe: the installation cannot complete it.
        Sources s;
        s.preinstall("yt-dlp");
        s.preinstall("ffmpeg");
        s.app.settings.tool_archives.pop_back();
        EXPECT_EQ(setup_binaries(s.app).error(), "ffmpeg/ffprobe 설치 실패");
        EXPECT_TRUE(s.server.requests().empty());
    }
}

TEST(SetupBinaries, MacosProfileFinalisesEachTemporaryFile) {
    testing::TempDir tools_log;
    testing::ScopedEnv path("PATH", testing::path_with(std::string(ORVEL_FIXTURES) + "/mac_tools"));
    testing::ScopedEnv logged("FAKE_TOOL_LOG", (tools_log / "log").string());
    testing::ScopedEnv no_mark("FAKE_XATTR_STDERR", "xattr: No such xattr: com.apple.quarantine");
    testing::ScopedEnv exit1("FAKE_XATTR_EXIT", "1");
    {
        Sources s;
        s.app.os = &os_profile(Os::macos);
        s.preinstall("ffmpeg");
        ASSERT_TRUE(setup_binaries(s.app).ok());
        // Each temporary file has a name of its run's own: "yt-dlp.tmp." and eight letters.
        const std::string y = (s.bin() / "yt-dlp.tmp.").string(), p = (s.bin() / "ffprobe.bin.tmp.").string();
        const std::string any = "[A-Za-z0-9]{8}";
        EXPECT_TRUE(std::regex_match(
            testing::read_file(tools_log / "log"),
            std::regex("xattr -dr com\\.apple\\.quarantine " + y + "(" + any + ")\n" + "codesign --force --sign - " +
                       y + "\\1\n" + "xattr -dr com\\.apple\\.quarantine " + p + "(" + any + ")\n" +
                       "codesign --force --sign - " + p + "\\2\n")))
            << testing::read_file(tools_log / "log");
        EXPECT_EQ(s.files(), kAllThree);
    }
    testing::ScopedEnv bad_sign("FAKE_CODESIGN_EXIT", "1");
    testing::ScopedEnv bad_text("FAKE_CODESIGN_STDERR", "no identity");
    Sources s;
    s.app.os = &os_profile(Os::macos);
    s.preinstall("yt-dlp");
    auto r = setup_binaries(s.app);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "ad-hoc 서명 실패: no identity");
    EXPECT_EQ(s.files(), std::vector<std::string>{"yt-dlp"}) << "both temporary files of ffmpeg are removed";
}

TEST(SetupBinaries, FailuresLeaveNoTemporaryFile) {
    struct Case {
        const char* what;
        Served yt_dlp;
    };
    const Case cases[] = {
        {"download breaks off", Served{.body = std::string(200000, 'z'), .cut_short = true}},
        {"tampered", Served{.body = script("evil")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sources s;
        s.preinstall("ffmpeg");
        s.preinstall("ffprobe");
        s.server.put("/release/yt-dlp_linux", c.yt_dlp);
        ASSERT_FALSE(setup_binaries(s.app).ok());
        EXPECT_EQ(s.files(), (std::vector<std::string>{"ffmpeg", "ffprobe"}));
    }
}

TEST(SetupBinaries, WholeChecksumListIsBounded) {
    Sources s;
    s.server.put("/release/SHA2-256SUMS", Served{.chunked = true, .generated = kDocumentMaxBytes + 1});
    auto r = setup_binaries(s.app);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "응답이 허용 크기(4 MiB)보다 커서 받기를 중단했습니다");
}

// Two installations of one folder at once. The server answers every request after the first
// with other bytes of the same length: were both to write one temporary file, the bytes
// installed would not be those verified. Each must answer "ok" with the verified program in
// place; the second waits for the first and then finds yt-dlp installed.
TEST(SetupBinaries, TwoInstallationsAtOnceInstallOnlyVerifiedBytes) {
    Sources s;
    s.preinstall("ffmpeg");
    s.preinstall("ffprobe");
    std::string other = s.yt_dlp;
    other.replace(other.find("release"), 7, "EVIL!!!");
    s.server.put("/release/yt-dlp_linux", Served{.body = s.yt_dlp + std::string(200000, '#'),
                                                 .chunk_delay = std::chrono::milliseconds(20),
                                                 .chunk_size = 16 * 1024,
                                                 .later_body = other + std::string(200000, '#')});
    s.serve_sums(sha256_hex(s.yt_dlp + std::string(200000, '#')) + "  yt-dlp_linux\n");
    Result<std::string> results[2] = {err("not run"), err("not run")};
    std::thread first([&] { results[0] = setup_binaries(s.app); });
    std::thread second([&] { results[1] = setup_binaries(s.app); });
    first.join();
    second.join();
    for (const auto& r : results) {
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, "ok");
    }
    EXPECT_EQ(testing::read_file(s.bin() / "yt-dlp"), s.yt_dlp + std::string(200000, '#'));
    EXPECT_EQ(s.files(), kAllThree);
}

// How many takers wait, blocked, for the lock on `file` (the kernel lists them in
// /proc/locks with "->", by device and inode).
int lock_waiters(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return 0;
    const std::string inode = ":" + std::to_string(st.st_ino);
    std::ifstream in("/proc/locks");
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.size() > 6 && w[1] == "->" && w[6].ends_with(inode)) ++n;
    }
    return n;
}

// An installation started while another one is downloading waits for the lock before it
// touches the folder: the first one's temporary download is no leftover of a killed run.
// The first one's download is held on the server until the second waits for the lock.
TEST(SetupBinaries, InstallationStartedDuringADownloadLeavesItAlone) {
    Sources s;
    s.preinstall("ffmpeg");
    s.preinstall("ffprobe");
    const std::string program = s.yt_dlp + std::string(200000, '#');
    auto hold = std::make_shared<testing::Gate>();
    s.server.put("/release/yt-dlp_linux", Served{.body = program, .chunk_size = 16 * 1024, .hold = hold});
    s.serve_sums(sha256_hex(program) + "  yt-dlp_linux\n");
    const auto first_has_written = [&] {
        for (const auto& e : fs::directory_iterator(s.bin()))
            if (e.path().filename().string().starts_with("yt-dlp.tmp") && fs::file_size(e.path()) > 0) return true;
        return false;
    };

    Result<std::string> first = err("not run"), second = err("not run");
    std::thread first_run([&] { first = setup_binaries(s.app); });
    const bool downloading = testing::eventually([&] { return hold->reached() && first_has_written(); });
    std::thread second_run([&] { second = setup_binaries(s.app); });
    const bool second_waits = testing::eventually([&] { return lock_waiters(s.bin() / kToolsLockName) == 1; });
    hold->open();
    first_run.join();
    second_run.join();

    EXPECT_TRUE(downloading);
    EXPECT_TRUE(second_waits);
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(testing::read_file(s.bin() / "yt-dlp"), program);
    EXPECT_EQ(s.files(), kAllThree);
    const auto asked = s.server.requests();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/release/yt-dlp_linux"), 1) << "the second found it installed";
}

}  // namespace
}  // namespace orvel
