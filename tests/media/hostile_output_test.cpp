// The media commands against a stand-in yt-dlp that prints what a broken or hostile one
// prints (tests/fixtures/hostile/yt-dlp): long lines, bytes that are not UTF-8, numbers
// beyond a double, answers beyond their limits.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/line_reader.hpp"
#include "media/current_job.hpp"
#include "media/download/download_job_fixture.hpp"
#include "media/download/download_video.hpp"
#include "media/fake_tools.hpp"
#include "media/probe/get_video_info.hpp"

namespace orvel {
namespace {

using nlohmann::json;
using testing::kPlayable;

class HostileOutput : public ::testing::Test {
protected:
    void SetUp() override {
        set_current_pid(std::nullopt);
        std::filesystem::create_directories(tools.bins());
        std::filesystem::create_symlink(ORVEL_FIXTURES "/hostile/yt-dlp", tools.bins() / "yt-dlp");
        tools.install("ffmpeg");
        tools.install("ffprobe");
        tools.script("ffprobe", "json", kPlayable);
        std::filesystem::create_directories(tools.dir / "out");
    }
    void script(const std::string& mode, int exit_code) {
        tools.script("yt-dlp", "mode", mode);
        tools.script("yt-dlp", "exit", std::to_string(exit_code));
    }
    Result<std::string> download() {
        DownloadOptions o;
        o.url = "https://v/1";
        o.format_id = "mp4-best";
        o.output_dir = (tools.dir / "out").string();
        return download_video(app, o);
    }
    std::vector<json> downloading() {
        std::vector<json> v;
        for (const auto& [name, payload] : tools.events) {
            auto e = json::parse(payload);
            if (e["status"] == "downloading") v.push_back(std::move(e));
        }
        return v;
    }

    testing::FakeTools tools;
    AppHandle app = tools.app();
};

// A title with a Latin-1 byte must not end the progress reader: yt-dlp would die of the
// closed pipe at its next line, and a download that went well would fail.
TEST_F(HostileOutput, ByteThatIsNotUtf8KeepsTheDownloadGoing) {
    script("bad-byte", 0);
    auto r = download();
    ASSERT_TRUE(r.ok()) << r.error();
    const auto reports = downloading();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back()["percent"], 100.0) << "the reports after the byte arrive";
}

// On standard error the lines after such a byte are kept, the real error among them.
TEST_F(HostileOutput, ErrorLineAfterAByteThatIsNotUtf8IsKept) {
    script("bad-byte", 1);
    auto r = download();
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().ends_with("\nERROR: the real error")) << r.error().substr(r.error().size() - 200);
    EXPECT_EQ(std::count(r.error().begin(), r.error().end(), '\n'), 299) << "the last 300 lines";
}

// One long line on standard error gives an error text of its start, not of its size.
TEST_F(HostileOutput, LongErrorLineIsCut) {
    script("long-stderr 30000000", 1);
    auto r = download();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), std::string(kMaxLineBytes, 'x') + std::string(kCutLineMark));
}

TEST_F(HostileOutput, PercentBeyondADoubleIsReportedAsNull) {
    script("huge-percent", 0);
    ASSERT_TRUE(download().ok());
    const auto reports = downloading();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0]["percent"].is_null());
    EXPECT_EQ(reports[0]["speed"], "1.00MiB/s");
}

TEST_F(HostileOutput, ProbeAnswerBeyondItsLimitFails) {
    script("json " + std::to_string(kProbeOutputLimits.out + 1), 0);
    auto r = get_video_info(app, "https://v/1");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "yt-dlp의 출력이 한도(128 MiB)를 넘어 실행을 멈췄습니다");

    script("json 3000000", 0);
    auto fits = get_video_info(app, "https://v/1");
    ASSERT_TRUE(fits.ok()) << fits.error();
    EXPECT_EQ(fits->title, "t");
}

// A final-path file that is huge, endless or a FIFO is read within its bound or not at all,
// and a reported path that is a link, "..", or a name with a path in its extension is
// never delivered.
TEST_F(HostileOutput, FinalPathFileAndReportedNames) {
    const std::string out = (tools.dir / "out").string();
    const struct {
        std::string mode;
        std::string error;  // empty: "ok" with video.mp4 alone
    } cases[] = {
        {"fp-sparse 3221225472", "다운로드 결과 파일 경로를 확인할 수 없어 저장하지 않았습니다. 다시 시도해주세요."},
        {"fp-fifo", "다운로드 결과 파일 경로를 확인할 수 없어 저장하지 않았습니다. 다시 시도해주세요."},
        {"fp-lines 10000", ""},
        {"fp-lines 100000", "다운로드 결과 파일 경로를 확인할 수 없어 저장하지 않았습니다. 다시 시도해주세요."},
        {"fp-link",
         "yt-dlp가 알린 결과 파일이 일반 파일이 아니어서(링크 등) 저장하지 않았습니다: video.mp4. 다시 시도해주세요."},
        {"fp-dotdot", "yt-dlp가 알린 결과 파일이 작업 폴더 안의 파일이 아니어서 저장하지 않았습니다: "},
        {"ext mp4/../../x",
         "받은 파일의 확장자(\u29f8x)가 영문자와 숫자만으로 되어 있지 않아 저장하지 않았습니다: "
         "normal.mp4\u29f8..\u29f8..\u29f8x. 사이트가 알린 파일 형식이 올바르지 않습니다. 다른 형식을 골라 다시 "
         "시도해주세요."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        script(c.mode, 0);
        auto r = download();
        if (c.error.empty()) {
            ASSERT_TRUE(r.ok()) << r.error();
            EXPECT_EQ(testing::read_file(tools.dir / "out" / "video.mp4"), "media");
            std::filesystem::remove(tools.dir / "out" / "video.mp4");
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
        }
        EXPECT_TRUE(std::filesystem::is_empty(out));
        for (const auto& e : std::filesystem::directory_iterator(app.temp_dir)) {
            EXPECT_FALSE(e.path().filename().string().starts_with("orvelydl-job-")) << e.path();
        }
    }
}

}  // namespace
}  // namespace orvel
