// End to end with Debian's yt-dlp, ffmpeg and ffprobe, downloading media made here with
// ffmpeg from a loopback server that honours byte ranges.

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "base/subprocess.hpp"
#include "media/current_job.hpp"
#include "media/download_job.hpp"
#include "media/fake_tools.hpp"
#include "media/video_info.hpp"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

Output run_tool(const std::string& program, std::vector<std::string> args) {
    SpawnSpec spec;
    spec.program = program;
    spec.args = std::move(args);
    auto o = run_collect(spec);
    EXPECT_TRUE(o.ok());
    return o.ok() ? *o : Output{};
}

class RealTools : public ::testing::Test {
protected:
    void SetUp() override {
        set_current_pid(std::nullopt);
        fs::create_directories(bins);
        for (const char* tool : {"yt-dlp", "ffmpeg", "ffprobe"}) fs::create_symlink(fs::path("/usr/bin") / tool, bins / tool);
        fs::create_directories(served);
        fs::create_directories(out);
        // Three seconds of a small test picture with a tone: a few tens of kilobytes.
        auto made = run_tool("/usr/bin/ffmpeg",
                             {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=15", "-f", "lavfi", "-i",
                              "sine=frequency=440:sample_rate=44100", "-t", "3", "-c:v", "libx264", "-preset",
                              "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k",
                              (served / "clip.mp4").string()});
        ASSERT_EQ(made.status.code, 0) << made.err;
        server.set_mount_point("/", served.string());
        // Large enough that a download limited to 100 KiB/s runs for many seconds.
        server.Get("/slow.mp4", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(4 << 20, '\0'), "video/mp4");
        });
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        listener = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(1ms);
    }
    void TearDown() override {
        server.stop();
        listener.join();
        set_current_pid(std::nullopt);
    }

    std::string url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(port) + "/" + name; }
    DownloadOptions options(const std::string& format_id, const std::string& name = "clip.mp4") const {
        DownloadOptions o;
        o.url = url(name);
        o.format_id = format_id;
        o.output_dir = out.string();
        return o;
    }
    std::string codec_of(const fs::path& file, const char* stream) {
        auto o = run_tool("/usr/bin/ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries",
                                               "stream=codec_name", "-of", "default=nw=1:nk=1", file.string()});
        return std::string(o.out.substr(0, o.out.find('\n')));
    }
    std::vector<std::string> files_in_out() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    testing::FakeTools tools;  // only its folder and event log: the tools are the real ones
    AppHandle app = tools.app();
    fs::path bins = tools.bins();
    fs::path served = tools.dir / "served";
    fs::path out = tools.dir / "out";
    httplib::Server server;
    std::thread listener;
    int port = 0;
};

TEST_F(RealTools, ProbesAServedMp4) {
    auto info = get_video_info(app, url("clip.mp4"));
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_EQ(info->title, "clip");
    EXPECT_FALSE(info->is_live);
    auto missing = get_video_info(app, url("missing.mp4"));
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("404"), std::string::npos) << missing.error();
}

TEST_F(RealTools, Mp4ThroughTheHeadlessRunner) {
    SpawnSpec spec;
    spec.program = ORVEL_INVOKE;
    auto opts = options("mp4-720");
    opts.rate_limit = "0.5";  // slow enough for a few progress lines
    spec.args = {"--data-dir", tools.dir.path().string(), "download_video",
                 json{{"opts", {{"url", opts.url}, {"format_id", opts.format_id}, {"output_dir", opts.output_dir},
                                {"rate_limit", opts.rate_limit}}}}
                     .dump()};
    auto run = run_collect(spec);
    ASSERT_TRUE(run.ok());
    std::vector<json> lines;
    std::istringstream in(run->out);
    for (std::string l; std::getline(in, l);) lines.push_back(json::parse(l));
    ASSERT_FALSE(lines.empty()) << run->err;
    EXPECT_EQ(lines.back(), json({{"ok", "ok"}})) << run->out;
    int progress = 0;
    for (const auto& l : lines) {
        if (l.contains("payload") && l["payload"]["status"] == "downloading" && !l["payload"]["speed"].get<std::string>().empty()) ++progress;
    }
    EXPECT_GT(progress, 0) << run->out;
    EXPECT_EQ(lines[lines.size() - 2]["payload"]["status"], "finished");
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.mp4"});
    EXPECT_EQ(codec_of(out / "clip.mp4", "v:0"), "h264");
}

TEST_F(RealTools, Mp3) {
    auto r = download_video(app, options("mp3"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.mp3"});
    EXPECT_EQ(codec_of(out / "clip.mp3", "a:0"), "mp3");
}

TEST_F(RealTools, GifNextToTheSourceWhichIsDeleted) {
    auto o = options("gif");
    o.gif_fps = 5;
    o.gif_width = 80;
    auto r = download_video(app, o);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.gif"});
    EXPECT_EQ(testing::read_file(out / "clip.gif").substr(0, 6), "GIF89a");
}

TEST_F(RealTools, PremiereProres) {
    auto r = download_video(app, options("premiere-720"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.mov"});
    EXPECT_EQ(codec_of(out / "clip.mov", "v:0"), "prores");
    EXPECT_EQ(codec_of(out / "clip.mov", "a:0"), "pcm_s16le");
    bool percent_seen = false;
    for (const auto& [name, payload] : tools.events) {
        const auto e = json::parse(payload);
        const std::string message = e["message"];
        percent_seen = percent_seen || (message.starts_with("Premiere용 ProRes 변환 중 · ") && message.ends_with("%"));
    }
    EXPECT_TRUE(percent_seen);  // ffprobe gave the duration
}

TEST_F(RealTools, CancelHalfWay) {
    auto o = options("mp4-best", "slow.mp4");
    o.rate_limit = "100K";
    Result<std::string> result = std::string();
    std::thread job([&] { result = download_video(app, o); });
    auto downloading = [&] {
        std::lock_guard hold(tools.events_lock);
        return !tools.events.empty();
    };
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!downloading() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    const auto pid = current_pid();
    ASSERT_TRUE(pid.has_value());
    auto cancelled = cancel_download();
    job.join();
    ASSERT_TRUE(cancelled.ok()) << cancelled.error();
    EXPECT_TRUE(*cancelled);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(current_pid(), std::nullopt);
    EXPECT_NE(::kill(-static_cast<pid_t>(*pid), 0), 0);  // no process of the group remains
    EXPECT_TRUE(fs::is_empty(tools.dir / "tmp"));
}

}  // namespace
}  // namespace orvel
