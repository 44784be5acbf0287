#include "tools/check_yt_dlp_update.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "base/sha256.hpp"
#include "base/tool_run.hpp"
#include "support/event_log.hpp"
#include "support/eventually.hpp"
#include "support/file_server.hpp"
#include "support/processes.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_builder.hpp"
#include "tools/check_binaries_ready.hpp"
#include "tools/setup_binaries.hpp"
#include "tools/tools_dir.hpp"
#include "tools/tools_lock.hpp"
#include "tools/update_yt_dlp.hpp"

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

    explicit Release(testing::Scheme scheme = testing::Scheme::http) : server(scheme) {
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
    // What the folder holds besides its lock file.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(bin()))
            if (e.path().filename() != kToolsLockName) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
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
        {"newer tag",
         printing("2025.01.01\\n"),
         {.body = R"({"tag_name":"2025.02.02"})"},
         "2025.01.01",
         "2025.02.02",
         true},
        {"same tag",
         printing("2025.01.01\\n"),
         {.body = R"({"tag_name":"2025.01.01"})"},
         "2025.01.01",
         "2025.01.01",
         false},
        {"spelled differently",
         printing("2025.01.01"),
         {.body = R"({"tag_name":"v2025.01.01"})"},
         "2025.01.01",
         "v2025.01.01",
         true},
        {"silent program", printing(""), {.body = R"({"tag_name":"2025.02.02"})"}, "", "2025.02.02", false},
        {"failing program that prints",
         printing("2024.12.31\\n", 3),
         {.body = R"({"tag_name":"x"})"},
         "2024.12.31",
         "x",
         true},
        {"error document",
         printing("1\\n"),
         {.body = R"({"message":"API rate limit exceeded"})", .status = 403},
         "1",
         "",
         false},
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
    EXPECT_EQ(r.files(), std::vector<std::string>{"yt-dlp"});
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
        // A folder at the old fixed temporary name no longer stands in the way.
        Release r;
        r.install(printing("1"));
        fs::create_directories(r.bin() / "yt-dlp.exe.new");
        EXPECT_TRUE(update_yt_dlp(r.app).ok());
        EXPECT_EQ(testing::read_file(r.bin() / "yt-dlp"), r.fresh);
    }
    {
        // A folder in the program's place cannot be replaced by a rename; the verified
        // download is removed again.
        Release r;
        fs::create_directories(r.bin() / "yt-dlp" / "inside");
        auto v = update_yt_dlp(r.app);
        EXPECT_EQ(v.error(), "파일 교체 실패 (다운로드 중이면 종료 후 다시 시도): Is a directory (os error 21)");
        EXPECT_EQ(r.log.messages("update-progress"), kAllTexts);
        EXPECT_EQ(r.files(), std::vector<std::string>{"yt-dlp"});
    }
}

TEST(UpdateYtDlp, NeverWritesThroughALinkAtTheTemporaryName) {
    Release r;
    r.install(printing("1"));
    testing::TempDir outside;
    testing::write_file(outside / "victim", "keep me");
    fs::permissions(outside / "victim", fs::perms(0644));
    fs::create_symlink(outside / "victim", r.bin() / "yt-dlp.exe.new");
    auto v = update_yt_dlp(r.app);
    ASSERT_TRUE(v.ok()) << v.error();
    EXPECT_EQ(testing::read_file(outside / "victim"), "keep me");
    EXPECT_EQ(fs::status(outside / "victim").permissions(), fs::perms(0644));
    EXPECT_EQ(testing::read_file(r.bin() / "yt-dlp"), r.fresh);
    EXPECT_EQ(r.files(), std::vector<std::string>{"yt-dlp"});
}

TEST(YtDlpUpdates, WholeBodiesAreBounded) {
    struct Case {
        const char* what;
        const char* path;
        Served answer;
        std::string error;
    };
    const std::string small = "응답이 허용 크기(4 MiB)보다 커서 받기를 중단했습니다";
    const std::string program = "응답이 허용 크기(256 MiB)보다 커서 받기를 중단했습니다";
    const Case cases[] = {
        {"checksum list without a length", "/dl/SHA2-256SUMS",
         Served{.chunked = true, .generated = kDocumentMaxBytes + 1}, small},
        // Refused on its announced length, before any of it is read.
        {"program one byte too long", "/dl/yt-dlp_linux", Served{.generated = kYtDlpProgramMaxBytes + 1}, program},
        {"endless program", "/dl/yt-dlp_linux", Served{.chunked = true, .generated = std::uint64_t{1} << 40}, program},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Release r;
        r.install(printing("1"));
        r.server.put(c.path, c.answer);
        EXPECT_EQ(update_yt_dlp(r.app).error(), c.error);
        EXPECT_EQ(testing::read_file(r.bin() / "yt-dlp"), printing("1"));
        EXPECT_EQ(r.files(), std::vector<std::string>{"yt-dlp"});
    }
    Release r;
    r.install(printing("1"));
    r.server.put("/api/latest", Served{.chunked = true, .generated = kDocumentMaxBytes + 1});
    EXPECT_EQ(check_yt_dlp_update(r.app).error(), "깃허브 응답 파싱 실패: " + small);
}

// Runs `calls` at once and gives each one's events, in the order they were emitted.
std::vector<std::string> run_at_once(Release& r, const std::vector<std::function<bool()>>& calls) {
    std::vector<std::thread> threads;
    std::vector<char> ok(calls.size(), 0);
    for (std::size_t i = 0; i < calls.size(); ++i) threads.emplace_back([&, i] { ok[i] = calls[i](); });
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_TRUE(ok[i]) << "call " << i;
    std::vector<std::string> names;
    for (const auto& e : r.log.events()) names.push_back(e.name);
    return names;
}

// One event name per run of consecutive events: runs that exclude each other never
// interleave their reports.
std::vector<std::string> runs_of(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const auto& n : names)
        if (out.empty() || out.back() != n) out.push_back(n);
    return out;
}

TEST(YtDlpUpdates, InstallationAndUpdatesOfOneFolderTakeTurns) {
    const auto slow = [](std::string body) {
        return Served{.body = std::move(body), .chunk_delay = std::chrono::milliseconds(20), .chunk_size = 16 * 1024};
    };
    {
        // Two updates: each replaces the program with the verified one, one after the other.
        Release r;
        r.install(printing("1"));
        r.fresh += std::string(200000, '#');
        r.server.put("/dl/yt-dlp_linux", slow(r.fresh));
        r.server.put("/dl/SHA2-256SUMS", Served{.body = sha256_hex(r.fresh) + "  yt-dlp_linux\n"});
        const auto update = [&] {
            auto v = update_yt_dlp(r.app);
            return v.ok() && *v == "2025.10.22";
        };
        run_at_once(r, {update, update});
        const auto texts = r.log.messages("update-progress");
        std::vector<std::string> twice = kAllTexts;
        twice.insert(twice.end(), kAllTexts.begin(), kAllTexts.end());
        EXPECT_EQ(texts, twice) << "the second update starts once the first has ended";
        EXPECT_EQ(testing::read_file(r.bin() / "yt-dlp"), r.fresh);
        EXPECT_EQ(r.files(), std::vector<std::string>{"yt-dlp"});
    }
    {
        // An installation of ffmpeg and an update of yt-dlp in one folder.
        Release r;
        r.install(printing("1"));
        r.fresh += std::string(200000, '#');
        r.server.put("/dl/yt-dlp_linux", slow(r.fresh));
        r.server.put("/dl/SHA2-256SUMS", Served{.body = sha256_hex(r.fresh) + "  yt-dlp_linux\n"});
        testing::write_file(r.bin() / "ffprobe", "ffprobe", true);
        const std::string ffmpeg = "#!/bin/sh\necho ffmpeg\n" + std::string(200000, '#');
        const std::string zip = testing::make_zip({{"ffmpeg", ffmpeg}});
        r.server.put("/ffmpeg.zip", slow(zip));
        r.app.settings.tool_archives = {{"ffmpeg", r.server.url("/ffmpeg.zip"), sha256_hex(zip), sha256_hex(ffmpeg)},
                                        {"ffprobe", r.server.url("/ffprobe.zip"), "0", "0"}};
        const auto names =
            run_at_once(r, {[&] { return update_yt_dlp(r.app).ok(); }, [&] { return setup_binaries(r.app).ok(); }});
        EXPECT_EQ(runs_of(names).size(), 2u) << "the two runs' reports never interleave";
        EXPECT_EQ(testing::read_file(r.bin() / "yt-dlp"), r.fresh);
        EXPECT_EQ(testing::read_file(r.bin() / "ffmpeg"), ffmpeg);
        EXPECT_EQ(r.files(), (std::vector<std::string>{"ffmpeg", "ffprobe", "yt-dlp"}));
    }
}

// A yt-dlp that never answers `--version`: it leaves a child in its process group, away
// from the output pipes, and waits for it; the child's id goes to `pid_file`.
std::string silent(const fs::path& pid_file) {
    return "#!/bin/sh\nsleep 300 </dev/null >/dev/null 2>&1 &\necho $! > '" + pid_file.string() + "'\nwait\n";
}

// Whether the child that `pid_file` names has gone with its group.
bool gone(const fs::path& pid_file) {
    const std::string pid = testing::read_file(pid_file);
    if (pid.empty()) return false;
    return testing::eventually([&] { return !testing::running(static_cast<pid_t>(std::stol(pid))); });
}

// A program that does not tell its version is stopped, its whole process group with it,
// once the limit passes; the command then fails and, for the update, lets go of the folder.
TEST(YtDlpUpdates, VersionQueryHasATimeLimit) {
    using namespace std::chrono_literals;
    const std::string over = "yt-dlp --version 실행이 1초 안에 끝나지 않아 중지했습니다";
    {
        Release r;
        const fs::path pid_file = r.data / "child.pid";
        r.install(silent(pid_file));
        auto status = check_yt_dlp_update(r.app, 1s);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error(), over);
        EXPECT_TRUE(gone(pid_file));
    }
    {
        Release r;
        const fs::path pid_file = r.data / "child.pid";
        r.install(printing("1"));
        r.fresh = silent(pid_file);
        r.server.put("/dl/SHA2-256SUMS", Served{.body = sha256_hex(r.fresh) + "  yt-dlp_linux\n"});
        r.server.put("/dl/yt-dlp_linux", Served{.body = r.fresh});
        auto v = update_yt_dlp(r.app, 1s);
        ASSERT_FALSE(v.ok());
        EXPECT_EQ(v.error(), over);
        EXPECT_TRUE(gone(pid_file));
        EXPECT_EQ(testing::read_file(r.bin() / "yt-dlp"), r.fresh) << "installed before it was asked";
        // The folder is free again: an installation goes ahead.
        testing::write_file(r.bin() / "ffmpeg", "", true);
        testing::write_file(r.bin() / "ffprobe", "", true);
        EXPECT_EQ(setup_binaries(r.app).value(), "ok");
    }
    EXPECT_EQ(kVersionQueryLimit, 30s);
}

// A yt-dlp that ignores the terminate signal, as does the child it leaves holding its
// output, is killed once the grace after the signal has passed: the check still answers
// within its limit and the grace.
TEST(YtDlpUpdates, VersionQueryThatIgnoresTermIsKilledAfterTheGrace) {
    using namespace std::chrono_literals;
    Release r;
    const fs::path pids = r.data / "pids";
    r.install("#!/bin/sh\ntrap '' TERM\necho $$ >>'" + pids.string() + "'\n(exec sleep 600) &\necho $! >>'" +
              pids.string() + "'\nwhile :; do sleep 1; done\n");
    const auto answer = testing::answered_within(
        std::chrono::ceil<std::chrono::seconds>(1s + kStopGrace + 20s), [&] { return check_yt_dlp_update(r.app, 1s); },
        [&] { testing::kill_all(testing::pids_in(pids)); });
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "yt-dlp --version 실행이 1초 안에 끝나지 않아 중지했습니다");
    EXPECT_EQ(testing::still_running(testing::pids_in(pids)), std::vector<pid_t>{});
    testing::kill_all(testing::pids_in(pids));
}

// Over https the release host may redirect (as to a download mirror), but only to https:
// a program or checksum list handed over to plain http is never fetched, and the
// installed program stays.
TEST(YtDlpUpdates, HttpsReleaseHostNeverRedirectsToPlainHttp) {
    testing::TrustTestRoots trust;
    testing::FileServer plain;
    const std::string evil = "#!/bin/sh\necho evil\n";
    plain.put("/dl/SHA2-256SUMS", Served{.body = sha256_hex(evil) + "  yt-dlp_linux\n"});
    plain.put("/dl/yt-dlp_linux", Served{.body = evil});
    const auto to = [](const std::string& url) { return Served{.status = 302, .location = url}; };
    struct Case {
        const char* what;
        bool sums_in_clear;
        bool program_in_clear;
        std::string error;
    };
    const Case cases[] = {
        {"both handed over", true, true,
         "체크섬 다운로드 실패: " + insecure_redirect_text(plain.url("/dl/SHA2-256SUMS"))},
        {"program handed over", false, true,
         "엔진 다운로드 실패: " + insecure_redirect_text(plain.url("/dl/yt-dlp_linux"))},
        {"both on https, through a mirror", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Release r(testing::Scheme::https);
        r.install(printing("1"));
        r.server.put("/mirror/yt-dlp_linux", Served{.body = r.fresh});
        r.server.put("/dl/yt-dlp_linux",
                     to(c.program_in_clear ? plain.url("/dl/yt-dlp_linux") : r.server.url("/mirror/yt-dlp_linux")));
        if (c.sums_in_clear) r.server.put("/dl/SHA2-256SUMS", to(plain.url("/dl/SHA2-256SUMS")));
        auto v = update_yt_dlp(r.app);
        if (c.error.empty()) {
            ASSERT_TRUE(v.ok()) << v.error();
            EXPECT_EQ(*v, "2025.10.22");
            EXPECT_EQ(testing::read_file(r.bin() / "yt-dlp"), r.fresh);
        } else {
            EXPECT_EQ(v.error(), c.error);
            EXPECT_EQ(testing::read_file(r.bin() / "yt-dlp"), printing("1"));
        }
        EXPECT_EQ(r.files(), std::vector<std::string>{"yt-dlp"});
    }
    EXPECT_TRUE(plain.requests().empty());
}

}  // namespace
}  // namespace orvel
