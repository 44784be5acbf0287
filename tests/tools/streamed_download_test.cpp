#include "tools/streamed_download.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "net/http_client.hpp"
#include "support/event_log.hpp"
#include "support/file_server.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using testing::Served;

constexpr double kMiB = 1048576.0;
// Far above every body these tests serve but the too-large ones.
constexpr std::uint64_t kLimit = 8 * 1024 * 1024;

struct Fixture {
    testing::FileServer server;
    testing::TempDir dir;
    testing::EventLog log;
    AppHandle app;
    Fixture() { log.attach(app); }

    Status fetch(const std::string& path, const std::filesystem::path& dest) {
        return download_with_progress(app, server.url(path), dest, "ffmpeg", "ffmpeg 압축 파일", kLimit);
    }
};

std::string mb(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Served in 8 pieces 40 ms apart: long enough for running reports, short enough to be quick.
Served slow_file(std::string body, bool chunked) {
    Served f;
    f.chunk_size = body.size() / 8;
    f.body = std::move(body);
    f.chunked = chunked;
    f.chunk_delay = 40ms;
    return f;
}

TEST(DownloadWithProgress, RunningReportsThenFinalAndPause) {
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "without Content-Length" : "with Content-Length");
        Fixture f;
        const std::string body(3 * 1024 * 1024, 'x');
        f.server.put("/big.zip", slow_file(body, chunked));
        const auto dest = f.dir / "ffmpeg.zip.tmp";

        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(f.fetch("/big.zip", dest).ok());
        EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
        EXPECT_EQ(testing::read_file(dest), body);

        const auto events = f.log.events();
        ASSERT_GE(events.size(), 2u) << "some running reports, then the final one";
        const double total_mb = chunked ? 0.0 : 3.0;
        const std::regex running("ffmpeg 압축 파일 · ([0-9]+\\.[0-9])MB / ([0-9]+\\.[0-9])MB");
        double last = -1;
        for (std::size_t i = 0; i + 1 < events.size(); ++i) {
            const auto& p = events[i].payload;
            EXPECT_EQ(events[i].name, "setup-progress");
            EXPECT_EQ(p["step"], "ffmpeg");
            const double done = p["downloaded_mb"].get<double>();
            EXPECT_GT(done, last);
            last = done;
            EXPECT_DOUBLE_EQ(p["total_mb"].get<double>(), total_mb);
            EXPECT_DOUBLE_EQ(p["percent"].get<double>(), chunked ? 0.0 : done / 3.0 * 100.0);
            std::smatch m;
            const std::string message = p["message"];
            ASSERT_TRUE(std::regex_match(message, m, running)) << message;
            EXPECT_EQ(m[1], mb(done));
            EXPECT_EQ(m[2], chunked ? "0.0" : "3.0");
        }
        const auto& final = events.back().payload;
        EXPECT_EQ(final["step"], "ffmpeg");
        EXPECT_DOUBLE_EQ(final["percent"].get<double>(), 100.0);
        EXPECT_DOUBLE_EQ(final["downloaded_mb"].get<double>(), 3.0);
        // Without an announced length the total shown is what arrived.
        EXPECT_DOUBLE_EQ(final["total_mb"].get<double>(), 3.0);
        EXPECT_EQ(final["message"], "ffmpeg 압축 파일 완료 · 3.0MB");
    }
}

TEST(DownloadWithProgress, QuickOrEmptyBodiesGiveOnlyTheFinalReport) {
    struct Case {
        std::string body;
        int status;
        std::string message;
        double mb;
    };
    const std::vector<Case> cases = {
        {std::string(12 * 1024, 'a'), 200, "ffmpeg 압축 파일 완료 · 0.0MB", 12.0 * 1024 / kMiB},
        {"", 200, "ffmpeg 압축 파일 완료 · 0.0MB", 0.0},
        // The status is not judged: an error page is saved like any body.
        {"<html>gone</html>", 404, "ffmpeg 압축 파일 완료 · 0.0MB", 17 / kMiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message + " status " + std::to_string(c.status));
        Fixture f;
        f.server.put("/f", Served{.body = c.body, .status = c.status});
        const auto dest = f.dir / "out";
        testing::write_file(dest, "stale content that must be replaced");
        ASSERT_TRUE(f.fetch("/f", dest).ok());
        EXPECT_EQ(testing::read_file(dest), c.body);
        const auto events = f.log.events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].payload["message"], c.message);
        EXPECT_DOUBLE_EQ(events[0].payload["percent"].get<double>(), 100.0);
        EXPECT_DOUBLE_EQ(events[0].payload["downloaded_mb"].get<double>(), c.mb);
        EXPECT_DOUBLE_EQ(events[0].payload["total_mb"].get<double>(), c.mb);
    }
}

TEST(DownloadWithProgress, FailuresAndWhatTheyLeave) {
    Fixture f;
    // No response at all: no file, no report, the client's own text.
    const auto dest = f.dir / "none";
    auto r = download_with_progress(f.app, "http://127.0.0.1:1/x", dest, "yt-dlp", "다운로드 엔진", kLimit);
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.error().empty());
    EXPECT_FALSE(std::filesystem::exists(dest));
    r = download_with_progress(f.app, "not an address", dest, "yt-dlp", "다운로드 엔진", kLimit);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(std::filesystem::exists(dest));

    // The destination cannot be created: the system's message alone.
    f.server.put("/f", Served{.body = "abc"});
    r = f.fetch("/f", f.dir / "missing-folder" / "out");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "No such file or directory (os error 2)");

    // The body breaks off: the partial file stays.
    f.server.put("/cut", Served{.body = std::string(200000, 'z'), .cut_short = true});
    const auto partial = f.dir / "partial";
    r = f.fetch("/cut", partial);
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.error().empty());
    ASSERT_TRUE(std::filesystem::exists(partial));
    EXPECT_LE(std::filesystem::file_size(partial), 200000u);
    for (const auto& m : f.log.messages("setup-progress"))
        EXPECT_EQ(m.find("완료"), std::string::npos) << "no final report after a failure: " << m;
}

// A body past the limit, announced or not, stops where the limit is passed: the file the
// installation would read back whole stays within it, and the message names the limit.
TEST(DownloadWithProgress, StopsAtItsLimit) {
    Fixture f;
    constexpr std::uint64_t kSmall = 1024 * 1024;
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "no length announced" : "length announced");
        f.server.put("/huge", Served{.chunked = chunked, .generated = 64 * kSmall});
        const auto dest = f.dir / (chunked ? "chunked" : "announced");
        auto r = download_with_progress(f.app, f.server.url("/huge"), dest, "yt-dlp", "다운로드 엔진", kSmall);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), too_large_text(kSmall));
        if (std::filesystem::exists(dest)) {
            EXPECT_LE(std::filesystem::file_size(dest), kSmall);
        }
    }
    // Announced above the limit and then nothing sent (until the server stops by itself,
    // long after): refused with the head, before any file is made or any report sent.
    f.log.clear();
    f.server.put("/stalled", Served{.stalled_length = kSmall + 1});
    auto stalled =
        download_with_progress(f.app, f.server.url("/stalled"), f.dir / "stalled", "yt-dlp", "다운로드 엔진", kSmall);
    ASSERT_FALSE(stalled.ok());
    EXPECT_EQ(stalled.error(), too_large_text(kSmall));
    EXPECT_FALSE(std::filesystem::exists(f.dir / "stalled"));
    EXPECT_TRUE(f.log.events().empty());

    // Exactly the limit is taken whole.
    f.server.put("/exact", Served{.generated = kSmall});
    ASSERT_TRUE(
        download_with_progress(f.app, f.server.url("/exact"), f.dir / "exact", "yt-dlp", "다운로드 엔진", kSmall).ok());
    EXPECT_EQ(std::filesystem::file_size(f.dir / "exact"), kSmall);
}

}  // namespace
}  // namespace orvel
