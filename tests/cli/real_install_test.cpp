// One installation of the real tools through the headless runner: Debian's ffmpeg and
// ffprobe zipped by the test, Debian's yt-dlp served as the release asset.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/sha256.hpp"
#include "base/subprocess.hpp"
#include "support/file_server.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_builder.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(RealInstallation, DebianToolsInstallAndRun) {
    // The test skips unless all three programs exist under /usr/bin, since it installs and runs
    // the system's own copies.
    for (const char* p : {"/usr/bin/ffmpeg", "/usr/bin/ffprobe", "/usr/bin/yt-dlp"})
        if (!fs::exists(p)) GTEST_SKIP() << p << " is not installed";

    testing::FileServer server;
    testing::TempDir dir;
    const std::string yt_dlp = testing::read_file("/usr/bin/yt-dlp");
    server.put("/release/yt-dlp_linux", {.body = yt_dlp});
    // The list has two rows: the first is for a name that only adds ".zip" and carries a digest of
    // other text. The reader must therefore take the row whose name is exactly "yt-dlp_linux", not
    // the first row or one that merely starts with that name.
    server.put("/release/SHA2-256SUMS",
               {.body = sha256_hex("x") + "  yt-dlp_linux.zip\n" + sha256_hex(yt_dlp) + "  yt-dlp_linux\n"});
    json rows = json::array();
    for (const std::string tool : {"ffmpeg", "ffprobe"}) {
        const std::string program = testing::read_file("/usr/bin/" + tool);
        // Each archive holds a folder entry and the program inside that folder, so the installer
        // must find the program below a subfolder; each row pins both the archive's digest and the
        // program's digest.
        const std::string zip = testing::make_zip({{tool + "-debian/", ""}, {tool + "-debian/" + tool, program}});
        server.put("/archives/" + tool + ".zip", {.body = zip});
        rows.push_back({{"tool", tool},
                        {"url", server.url("/archives/" + tool + ".zip")},
                        {"sha256", sha256_hex(zip)},
                        {"program_sha256", sha256_hex(program)}});
    }
    // yt-dlp's address is the release base plus the asset name, which is the
    // "/release/yt-dlp_linux" path served above; ffmpeg and ffprobe come from the tool_archives
    // rows.
    const json settings = {
        {"yt_dlp_download_base", server.url("/release/")}, {"yt_dlp_asset", "yt-dlp_linux"}, {"tool_archives", rows}};
    testing::write_file(dir / "settings.json", settings.dump());

    SpawnSpec invoke;
    invoke.program = ORVEL_INVOKE;
    invoke.in = Stdio::null;
    for (const auto& a : {std::string("--os"), std::string("linux"), std::string("--data-dir"), (dir / "data").string(),
                          std::string("--settings"), (dir / "settings.json").string(), std::string("setup_binaries")})
        invoke.arg(a);
    auto out = run_collect(invoke);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->status.code, 0) << out->out << out->err;
    ASSERT_FALSE(out->out.empty());
    // Drops the final newline, then keeps the text after the last remaining newline. With only one
    // line, rfind gives npos, and npos + 1 wraps to 0, so the whole line is kept.
    std::string last = out->out.substr(0, out->out.size() - 1);
    last = last.substr(last.rfind('\n') + 1);
    EXPECT_EQ(last, R"({"ok":"ok"})");
    // Progress lines come before the final answer, and one of them carries the completion message.
    EXPECT_NE(out->out.find(R"("message":"✅ 설치 완료")"), std::string::npos);

    const fs::path bin = dir / "data" / "binaries";
    // yt-dlp's expected text is empty, and find("") is always 0, so for it only the exit code and
    // non-empty output count.
    for (const auto& [tool, flag, expect] :
         {std::tuple{"yt-dlp", "--version", ""}, std::tuple{"ffmpeg", "-version", "ffmpeg version"},
          std::tuple{"ffprobe", "-version", "ffprobe version"}}) {
        SpawnSpec run;
        run.program = bin / tool;
        run.in = Stdio::null;
        run.arg(flag);
        auto ran = run_collect(run);
        ASSERT_TRUE(ran.ok()) << tool << ": " << ran.error();
        EXPECT_EQ(ran->status.code, 0) << tool << ": " << ran->err;
        EXPECT_FALSE(ran->out.empty()) << tool;
        EXPECT_NE(ran->out.find(expect), std::string::npos) << tool << ": " << ran->out;
    }
    // The three tools and the lock file of installations and updates, no temporary file.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(bin)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".lock", "ffmpeg", "ffprobe", "yt-dlp"}));

    // The same spec is run again with only its last argument, the command, replaced, so the check
    // uses the same data folder and settings as the installation.
    invoke.args.back() = "check_binaries_ready";
    out = run_collect(invoke);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->out, "{\"ok\":true}\n");
}

}  // namespace
}  // namespace orvel
