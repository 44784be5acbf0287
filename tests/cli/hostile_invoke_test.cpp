// The headless runner against hostile input: whatever happens inside a command, the
// process answers it and exits as for any failure, never by an abort.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/sha256.hpp"
#include "base/subprocess.hpp"
#include "support/file_server.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_builder.hpp"

namespace orvel {
namespace {

using nlohmann::json;
using testing::TempDir;

// The runner started by bash, which first runs `prelude` (a limit, say).
Output invoke(const std::vector<std::string>& args, const std::string& prelude = "true") {
    SpawnSpec spec;
    spec.program = "/bin/bash";
    spec.args = {"-c", prelude + "; exec \"$0\" \"$@\"", ORVEL_INVOKE};
    spec.args.insert(spec.args.end(), args.begin(), args.end());
    auto out = run_collect(spec);
    EXPECT_TRUE(out.ok()) << out.error();
    return out ? *out : Output{};
}

// An archive whose digest is pinned through the settings but whose entry claims 2^63
// bytes: the installation fails with the reader's refusal, and the runner lives to say so.
TEST(HostileInvoke, ArchiveEntryClaimingAnAbsurdSize) {
    TempDir dir;
    for (const char* tool : {"yt-dlp", "ffprobe"}) testing::write_file(dir / "binaries" / tool, "t", true);
    const std::string zip = testing::make_zip_claiming("ffmpeg", "tiny", std::uint64_t{1} << 63);
    testing::FileServer server;
    server.put("/ffmpeg.zip", testing::Served{.body = zip});
    const json settings = {{"tool_archives", json::array({{{"tool", "ffmpeg"},
                                                           {"url", server.url("/ffmpeg.zip")},
                                                           {"sha256", sha256_hex(zip)},
                                                           {"program_sha256", sha256_hex("tiny")}}})}};
    testing::write_file(dir / "settings.json", settings.dump());

    const auto o =
        invoke({"--data-dir", dir.path().string(), "--settings", (dir / "settings.json").string(), "setup_binaries"});
    EXPECT_EQ(o.status.code, 1) << o.err;
    const std::string last = o.out.substr(o.out.rfind('\n', o.out.size() - 2) + 1);
    EXPECT_EQ(last, "{\"error\":\"zip의 ffmpeg 항목이 허용 크기(512 MiB)보다 큼\"}\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "binaries" / "ffmpeg"));
}

// Memory that runs out inside a command (here a probe's answer of 100 MB under a small
// address-space limit) is that command's error text.
TEST(HostileInvoke, MemoryThatRunsOutIsTheCommandsError) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
#endif
    TempDir dir;
    std::filesystem::create_directories(dir / "binaries");
    std::filesystem::create_symlink(ORVEL_FIXTURES "/hostile/yt-dlp", dir / "binaries" / "yt-dlp");
    testing::write_file(dir / "binaries" / "yt-dlp.mode", "json 100000000");
    const auto o =
        invoke({"--data-dir", dir.path().string(), "get_video_info", R"({"url":"https://v/1"})"}, "ulimit -v 500000");
    EXPECT_EQ(o.status.code, 1) << o.err;
    EXPECT_EQ(o.out, "{\"error\":\"메모리가 부족하여 작업을 마치지 못했습니다\"}\n");
}

}  // namespace
}  // namespace orvel
