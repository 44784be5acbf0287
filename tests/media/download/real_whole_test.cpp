// Whatever answers "ok" is whole, with Debian's yt-dlp, ffmpeg and ffprobe on loopback media:
// a transfer a server ends early without having said its length, a conversion a stopped run
// left half-made, a length the site's description knows, a cut to the end of a link whose
// length nobody knows.

#include <sys/stat.h>

#include "media/download/job_folder.hpp"
#include "media/real_tools.hpp"

namespace orvel {
namespace {

using nlohmann::json;

// Answers with `body` in chunks, without a length, and ends there as a whole answer does.
httplib::Server::Handler without_length(std::string body) {
    return [body = std::move(body)](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("video/mp4", [&body](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= body.size()) {
                sink.done();
            } else {
                sink.write(body.data() + offset, std::min<std::size_t>(64 * 1024, body.size() - offset));
            }
            return true;
        });
    };
}

class RealWhole : public RealTools {
protected:
    void SetUp() override {
        RealTools::SetUp();
        // Twenty seconds with a keyframe every two, its index before its data, as sites serve.
        const fs::path made = tools.dir / "long.mp4";
        auto run = testing::run_tool("/usr/bin/ffmpeg", {"-v",         "error",
                                                         "-f",         "lavfi",
                                                         "-i",         "testsrc=size=160x120:rate=15",
                                                         "-f",         "lavfi",
                                                         "-i",         "sine=frequency=440:sample_rate=44100",
                                                         "-t",         "20",
                                                         "-c:v",       "libx264",
                                                         "-preset",    "ultrafast",
                                                         "-g",         "30",
                                                         "-pix_fmt",   "yuv420p",
                                                         "-c:a",       "aac",
                                                         "-movflags",  "+faststart",
                                                         made.string()});
        ASSERT_EQ(run.status.code, 0) << run.err;
        const std::string whole = testing::read_file(made);
        server.Get("/whole.mp4", without_length(whole));
        server.Get("/cut.mp4", without_length(whole.substr(0, whole.size() * 3 / 10)));
    }
    bool no_job_folder_left() const { return job_folder().empty(); }
};

// The server closes at 30 % having sent no length, and yt-dlp takes the transfer as
// complete: no kind delivers what it made of it, and the whole file sent the same way is
// delivered.
TEST_F(RealWhole, ATransferEndedEarlyWithoutALengthIsNotDelivered) {
    const struct {
        const char* format_id;
        const char* made;
    } cases[] = {{"mp4-best", "whole.mp4"}, {"mp3", "whole.mp3"}, {"premiere-480", "whole.mov"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format_id);
        fs::remove_all(out);
        auto r = download_video(app, options(c.format_id, "cut.mp4"));
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find("파일이 중간에 끊겨 있습니다 (재생 길이 20.0초 중"), std::string::npos) << r.error();
        EXPECT_TRUE(r.error().starts_with("받은 파일에 문제가 있어 저장하지 않았습니다: cut.mp4 (")) << r.error();
        EXPECT_TRUE(!fs::exists(out) || files_in_out().empty());
        EXPECT_TRUE(no_job_folder_left());

        r = download_video(app, options(c.format_id, "whole.mp4"));
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(files_in_out(), std::vector<std::string>{c.made});
        EXPECT_NEAR(length_of(out / c.made), 20, 0.2);
    }
}

// A run stopped while yt-dlp converted to MP3 leaves the partial MP3 in the job's folder,
// which yt-dlp would take as already converted: the retry converts afresh.
TEST_F(RealWhole, ARetryConvertsAfreshWhatAStoppedRunLeftHalfMade) {
    const DownloadOptions o = options("mp3");
    const fs::path job = job_folder_path(app.temp_dir, o);
    for (const fs::path& dir : {job, job / kJobOutputDir, job / kJobWorkDir}) {
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::owner_all);
    }
    // What the stopped run had: the download, and one second of its MP3 as ffmpeg writes
    // it before it can fill in the header.
    fs::copy_file(served / "clip.mp4", job / kJobWorkDir / "clip.mp4");
    auto run = testing::run_tool(
        "/usr/bin/ffmpeg", {"-v", "error", "-i", (served / "clip.mp4").string(), "-t", "1", "-vn", "-c:a", "libmp3lame",
                            "-write_xing", "0", (job / kJobWorkDir / "clip.mp3").string()});
    ASSERT_EQ(run.status.code, 0) << run.err;

    auto r = download_video(app, o);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.mp3"});
    EXPECT_NEAR(length_of(out / "clip.mp3"), 3, 0.2);
}

// The length the site describes is the length the whole download has: a file that plays
// for less is refused, for every kind; SponsorBlock's removals may shorten it.
TEST_F(RealWhole, AFileShorterThanTheDescribedLengthIsRefused) {
    json d = described_video("clip", "clip.mp4");
    d["duration"] = 10;
    describe(d);
    for (const char* format_id : {"mp3", "mp4-best", "gif"}) {
        SCOPED_TRACE(format_id);
        auto r = download_video(app, options(format_id));
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find("초로, 받은 영상의 길이 10.0초보다 짧습니다"), std::string::npos) << r.error();
        EXPECT_TRUE(!fs::exists(out) || files_in_out().empty());
    }
    d["duration"] = 3;
    describe(d);
    auto r = download_video(app, options("mp3"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.mp3"});
}

// "0:01-inf", the form the refusal of a malformed cut recommends, on a link that says
// nothing of its length: the cut runs to the end.
TEST_F(RealWhole, ACutToTheEndOfALinkOfUnknownLength) {
    auto o = options("mp4-480");
    o.download_section = "0:01-inf";
    auto r = download_video(app, o);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.mp4"});
    EXPECT_NEAR(length_of(out / "clip.mp4"), 2, 0.3);
}

// "0" from a caller that is not the page: refused with the page's words before a job
// folder is made.
TEST_F(RealWhole, ASpeedLimitOfNothingIsRefusedFirst) {
    auto o = options("mp4-480");
    o.rate_limit = "0";
    auto r = download_video(app, o);
    EXPECT_EQ(r ? "ok" : r.error(), "속도 제한은 0보다 큰 숫자(MB/s)로 입력해주세요 (예: 5)");
    EXPECT_TRUE(no_job_folder_left());
    EXPECT_EQ(requests_for("/clip.mp4"), 0);
}

}  // namespace
}  // namespace orvel
