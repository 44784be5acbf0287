// Retries and repeats of one link with Debian's yt-dlp, ffmpeg and ffprobe: after a file
// was kept back, after a cut was stopped part-way, and the same request at once from
// several threads and several processes. Whatever answers "ok" has the asked file in the
// folder, whole; nothing else is there, and nothing is ever a file of another request.

#include <dirent.h>
#include <signal.h>

#include <condition_variable>
#include <future>

#include "media/download/job_folder.hpp"
#include "media/real_tools.hpp"
#include "support/app_process.hpp"
#include "support/eventually.hpp"
#include "support/processes.hpp"

namespace orvel {
namespace {

using nlohmann::json;

class RealRetry : public RealTools {
protected:
    void SetUp() override {
        RealTools::SetUp();
        testing::write_file(served / "ko.vtt", "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\n안녕하세요\n");
    }
    json clip_with_subtitles() const {
        json d = described_video("clip", "clip.mp4");
        d["subtitles"] = {{"ko", {{{"ext", "vtt"}, {"url", url("ko.vtt")}}}}};
        return d;
    }
    // Eight seconds of a larger picture with sound and a keyframe each second. Not in the
    // served folder, whose files the server would answer with first.
    std::string long_clip() {
        auto made = testing::run_tool("/usr/bin/ffmpeg", {"-v",
                                                          "error",
                                                          "-f",
                                                          "lavfi",
                                                          "-i",
                                                          "testsrc=size=320x240:rate=25",
                                                          "-f",
                                                          "lavfi",
                                                          "-i",
                                                          "sine=frequency=440:sample_rate=44100",
                                                          "-t",
                                                          "8",
                                                          "-c:v",
                                                          "libx264",
                                                          "-preset",
                                                          "ultrafast",
                                                          "-g",
                                                          "25",
                                                          "-pix_fmt",
                                                          "yuv420p",
                                                          "-c:a",
                                                          "aac",
                                                          "-movflags",
                                                          "+faststart",
                                                          (tools.dir / "long.mp4").string()});
        EXPECT_EQ(made.status.code, 0) << made.err;
        return testing::read_file(tools.dir / "long.mp4");
    }
    void clear_out() {
        fs::remove_all(out);
        fs::create_directories(out);
    }
};

// The user's own clip.mp4 is in the folder: the download is kept back. Other requests of
// the same link never get that kept file; the same request, once the name is free, gets it
// without a second download.
TEST_F(RealRetry, AKeptFileGoesOnlyToItsOwnRequest) {
    describe(clip_with_subtitles());
    const std::string source = testing::read_file(served / "clip.mp4");
    testing::write_file(out / "clip.mp4", "the user's own");
    const DownloadOptions kept = options("mp4-480");
    auto r = download_video(app, kept);
    EXPECT_EQ(r ? "ok" : r.error(), already_there(out / "clip.mp4"));
    const int first_downloads = requests_for("/clip.mp4");
    EXPECT_GT(first_downloads, 0);
    // Again while the name is taken: the same answer, from the kept file.
    r = download_video(app, kept);
    EXPECT_EQ(r ? "ok" : r.error(), already_there(out / "clip.mp4"));
    EXPECT_EQ(requests_for("/clip.mp4"), first_downloads);
    EXPECT_EQ(testing::read_file(out / "clip.mp4"), "the user's own");

    const struct {
        const char* what;
        void (*change)(DownloadOptions&);
        std::vector<std::string> made;
        double length;
    } others[] = {
        {"a cut", [](DownloadOptions& o) { o.download_section = "0:01-0:02"; }, {"clip.mp4"}, 1},
        {"subtitles", [](DownloadOptions& o) { o.subtitles_enabled = true; }, {"clip.ko.srt", "clip.mp4"}, 3},
        {"another kind", [](DownloadOptions& o) { o.format_id = "mp3"; }, {"clip.mp3"}, 3},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.what);
        clear_out();
        DownloadOptions o = kept;
        other.change(o);
        const int before = requests_for("/clip.mp4");
        r = download_video(app, o);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_GT(requests_for("/clip.mp4"), before) << "downloaded for itself";
        EXPECT_EQ(files_in_out(), other.made);
        const fs::path media = out / other.made.back();
        EXPECT_NEAR(length_of(media), other.length, 0.2);
        if (other.made.back() == "clip.mp4") {
            EXPECT_EQ(testing::read_file(media) == source, other.length == 3) << "the kept file is not this one";
        }
    }

    clear_out();
    const int before = requests_for("/clip.mp4");
    r = download_video(app, kept);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(requests_for("/clip.mp4"), before) << "the kept file, not a second download";
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.mp4"});
    EXPECT_EQ(testing::read_file(out / "clip.mp4"), source);
}

// A cut of a longer clip whose server stops sending part-way; the run is stopped there,
// by a cancel or by its ffmpeg dying alone. Retries with the cut and without it give
// files of the right length that decode, the whole one byte for byte the source.
TEST_F(RealRetry, ACutStoppedPartWayThenRetried) {
    const std::string body = long_clip();
    ASSERT_FALSE(body.empty());
    std::mutex m;
    std::condition_variable cv;
    bool stall = true, stalled = false;
    server.Get("/long.mp4", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(body.size(), "video/mp4",
                                 [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     std::unique_lock hold(m);
                                     if (stall && offset > body.size() / 4 * 3) {
                                         stalled = true;
                                         cv.wait(hold, [&] { return !stall; });
                                         return false;  // the connection drops
                                     }
                                     const bool slow = stall;
                                     hold.unlock();
                                     // Slow enough that what was sent is what ffmpeg has read.
                                     if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                     sink.write(body.data() + offset, std::min<std::size_t>(length, 16 * 1024));
                                     return true;
                                 });
    });
    describe(described_video("long", "long.mp4"));
    // A cancel is named by the page; otherwise yt-dlp's own error line says what happened.
    const struct {
        const char* how;
        bool cancel;
        const char* says;
    } stops[] = {{"cancel_download", true, ""}, {"ffmpeg killed alone", false, "ERROR: ffmpeg exited with code -9"}};
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.how);
        clear_out();
        {
            std::lock_guard hold(m);
            stall = true;
            stalled = false;
        }
        DownloadOptions o = options("mp4-480", "long.mp4");
        o.download_section = "0:01-0:07";
        auto job = std::async(std::launch::async, [&] { return download_video(app, o); });
        ASSERT_TRUE(testing::eventually([&] {
            std::lock_guard hold(m);
            return stalled;
        }));
        // ffmpeg has the output open: it reads the header before the media data.
        ASSERT_FALSE(job_folder().empty());
        EXPECT_FALSE(fs::is_empty(job_folder() / kJobWorkDir));
        if (stop.cancel) {
            auto cancelled = cancel_download();
            EXPECT_TRUE(cancelled.ok() && *cancelled);
        } else {
            const auto yt_dlp = current_pid();
            ASSERT_TRUE(yt_dlp.has_value());
            for (const pid_t child : testing::children_of(static_cast<pid_t>(*yt_dlp))) ::kill(child, SIGKILL);
        }
        auto r = job.get();
        {
            std::lock_guard hold(m);
            stall = false;
        }
        cv.notify_all();
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(stop.says), std::string::npos) << r.error();
        EXPECT_TRUE(files_in_out().empty());

        const struct {
            const char* section;
            double length;
        } retries[] = {{"0:01-0:07", 6}, {"", 8}};
        for (const auto& retry : retries) {
            SCOPED_TRACE(retry.section);
            clear_out();
            o.download_section = retry.section;
            r = download_video(app, o);
            ASSERT_TRUE(r.ok()) << r.error();
            ASSERT_EQ(files_in_out(), std::vector<std::string>{"long.mp4"});
            EXPECT_NEAR(length_of(out / "long.mp4"), retry.length, 0.2);
            // Every frame decodes.
            auto decoded = testing::run_tool(
                "/usr/bin/ffmpeg", {"-v", "error", "-xerror", "-i", (out / "long.mp4").string(), "-f", "null", "-"});
            EXPECT_EQ(decoded.status.code, 0) << decoded.err;
            EXPECT_EQ(decoded.err, "");
            if (*retry.section == '\0') {
                EXPECT_EQ(testing::read_file(out / "long.mp4"), body);
            }
        }
        for (const auto& e : fs::directory_iterator(tools.dir / "tmp")) fs::remove_all(e.path());
    }
}

// The application is killed while its yt-dlp waits on a stalled server; that yt-dlp is
// still there when the same request is tried again at once, and gets its data again only
// once the retry asks for its own, so it writes on while the retry runs. The retry's file,
// and that of a retry once the first yt-dlp has ended, are the served file byte for byte.
TEST_F(RealRetry, TheApplicationKilledMidDownloadThenRetriedAtOnce) {
    const std::string body = long_clip();
    ASSERT_FALSE(body.empty());
    std::mutex m;
    std::condition_variable cv;
    bool asked = false, stalled = false, retried = false, first_gone = false;
    // However the test ends, nothing of the server's is left waiting.
    struct Unblock {
        std::function<void()> release;
        ~Unblock() { release(); }
    } unblock{[&] {
        std::lock_guard hold(m);
        retried = first_gone = true;
        cv.notify_all();
    }};
    server.Get("/long.mp4", [&](const httplib::Request& req, httplib::Response& res) {
        std::unique_lock hold(m);
        const bool first = !std::exchange(asked, true);
        if (!first) {
            // The stalled download goes on first, and this one is served once it has ended.
            retried = true;
            cv.notify_all();
            cv.wait(hold, [&] { return first_gone; });
        }
        // As a site answers a resume of a file that is whole already.
        if (!req.ranges.empty() && req.ranges[0].first >= static_cast<ssize_t>(body.size())) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(body.size()));
            return;
        }
        res.set_content_provider(body.size(), "video/mp4",
                                 [&, first](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     std::unique_lock sending(m);
                                     if (first && offset > body.size() / 2) {
                                         stalled = true;
                                         cv.notify_all();
                                         cv.wait(sending, [&] { return retried; });
                                     }
                                     sending.unlock();
                                     sink.write(body.data() + offset, std::min<std::size_t>(length, 16 * 1024));
                                     return true;
                                 });
    });
    describe(described_video("long", "long.mp4"));
    const DownloadOptions o = options("mp4-480", "long.mp4");
    auto killed = testing::start_app(tools.dir.path(), tools.dir / "tmp", "download_video",
                                     {{"opts", {{"url", o.url}, {"format_id", o.format_id}, {"output_dir", out}}}});
    ASSERT_TRUE(killed);
    ASSERT_TRUE(testing::eventually([&] {
        std::lock_guard hold(m);
        return stalled;
    }));
    const std::vector<pid_t> first = testing::children_of(killed->pid());
    ASSERT_EQ(first.size(), 1u);
    testing::kill_app(*killed);
    ASSERT_TRUE(testing::running(first[0]));

    auto retry = std::async(std::launch::async, [&] { return download_video(app, o); });
    ASSERT_TRUE(testing::eventually([&] {
        std::lock_guard hold(m);
        return retried;
    }));
    // It writes what it had waited for, and ends when it can no longer report its progress.
    EXPECT_TRUE(testing::eventually([&] { return !testing::running(first[0]); }));
    {
        std::lock_guard hold(m);
        first_gone = true;
    }
    cv.notify_all();
    auto r = retry.get();
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(files_in_out(), std::vector<std::string>{"long.mp4"});
    EXPECT_TRUE(testing::read_file(out / "long.mp4") == body) << fs::file_size(out / "long.mp4") << " bytes";

    clear_out();
    r = download_video(app, o);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(files_in_out(), std::vector<std::string>{"long.mp4"});
    EXPECT_TRUE(testing::read_file(out / "long.mp4") == body) << fs::file_size(out / "long.mp4") << " bytes";
}

// The same request four times at once in one process: one answers "ok" with the file, the
// others say that its name is taken; nothing else reaches the folder.
TEST_F(RealRetry, TheSameRequestFromFourThreadsAtOnce) {
    describe(described_video("clip", "clip.mp4"));
    const DownloadOptions o = options("mp4-480");
    std::vector<std::future<Result<std::string>>> jobs;
    for (int i = 0; i < 4; ++i) jobs.push_back(std::async(std::launch::async, [&] { return download_video(app, o); }));
    int ok = 0;
    for (auto& job : jobs) {
        auto r = job.get();
        if (r) {
            ++ok;
        } else {
            EXPECT_EQ(r.error(), already_there(out / "clip.mp4"));
        }
    }
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.mp4"});
    EXPECT_EQ(testing::read_file(out / "clip.mp4"), testing::read_file(served / "clip.mp4"));
    // Only the request's own folder waits for a retry; the others' private folders went.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(tools.dir / "tmp")) left.push_back(e.path().string());
    EXPECT_LE(left.size(), 1u);
    if (!left.empty()) {
        EXPECT_EQ(left[0], job_folder_path(tools.dir / "tmp", o).string());
    }
}

// The same request from two processes at once, each its own orvel-invoke.
TEST_F(RealRetry, TheSameRequestFromTwoProcessesAtOnce) {
    describe(described_video("clip", "clip.mp4"));
    const json args = {{"opts", {{"url", url("clip.mp4")}, {"format_id", "mp4-480"}, {"output_dir", out}}}};
    std::vector<Subprocess> runs;
    for (int i = 0; i < 2; ++i) {
        auto child = testing::start_app(tools.dir.path(), tools.dir / "tmp", "download_video", args, Stdio::pipe);
        ASSERT_TRUE(child);
        runs.push_back(std::move(*child));
    }
    std::vector<std::string> answers;
    for (auto& run : runs) {
        std::string so, se;
        drain_pipes(run.take_stdout(), run.take_stderr(), so, se);
        ASSERT_TRUE(run.wait().ok());
        const std::string last = so.substr(so.rfind('\n', so.size() - 2) + 1);
        answers.push_back(json::parse(last).dump());
    }
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<std::string>{json{{"error", already_there(out / "clip.mp4")}}.dump(),
                                                 json{{"ok", "ok"}}.dump()}));
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.mp4"});
    EXPECT_EQ(testing::read_file(out / "clip.mp4"), testing::read_file(served / "clip.mp4"));
}

}  // namespace
}  // namespace orvel
