#pragma once
// A test fixture for Debian's yt-dlp, ffmpeg and ffprobe, downloading media made here with
// ffmpeg from a loopback server that honours byte ranges.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "base/subprocess.hpp"
#include "media/cancel_download.hpp"
#include "media/current_job.hpp"
#include "media/download/download_video.hpp"
#include "media/fake_tools.hpp"
#include "support/temp_dir.hpp"

namespace orvel {

namespace fs = std::filesystem;

namespace testing {

inline Output run_tool(const std::string& program, std::vector<std::string> args) {
    SpawnSpec spec;
    spec.program = program;
    spec.args = std::move(args);
    auto o = run_collect(spec);
    EXPECT_TRUE(o.ok());
    return o.ok() ? *o : Output{};
}

}  // namespace testing

class RealTools : public ::testing::Test {
protected:
    void SetUp() override {
        set_current_pid(std::nullopt);
        fs::create_directories(bins);
        for (const char* tool : {"yt-dlp", "ffmpeg", "ffprobe"})
            fs::create_symlink(fs::path("/usr/bin") / tool, bins / tool);
        fs::create_directories(served);
        fs::create_directories(out);
        // Three seconds of a small test picture with a tone: a few tens of kilobytes.
        auto made = testing::run_tool("/usr/bin/ffmpeg", {"-v",
                                                          "error",
                                                          "-f",
                                                          "lavfi",
                                                          "-i",
                                                          "testsrc=size=160x120:rate=15",
                                                          "-f",
                                                          "lavfi",
                                                          "-i",
                                                          "sine=frequency=440:sample_rate=44100",
                                                          "-t",
                                                          "3",
                                                          "-c:v",
                                                          "libx264",
                                                          "-preset",
                                                          "ultrafast",
                                                          "-pix_fmt",
                                                          "yuv420p",
                                                          "-c:a",
                                                          "aac",
                                                          "-b:a",
                                                          "64k",
                                                          (served / "clip.mp4").string()});
        ASSERT_EQ(made.status.code, 0) << made.err;
        server.set_mount_point("/", served.string());
        server.set_logger([this](const httplib::Request& req, const httplib::Response&) {
            std::lock_guard hold(requests_lock);
            requested.push_back(req.path);
        });
        // Large enough that a download limited to 100 KiB/s runs for many seconds.
        server.Get("/slow.mp4", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(4 << 20, '\0'), "video/mp4");
        });
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        listener = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
        auto o =
            testing::run_tool("/usr/bin/ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries",
                                                   "stream=codec_name", "-of", "default=nw=1:nk=1", file.string()});
        return std::string(o.out.substr(0, o.out.find('\n')));
    }
    // How many requests for `path` the server has answered so far.
    int requests_for(const std::string& path) {
        std::lock_guard hold(requests_lock);
        return static_cast<int>(std::count(requested.begin(), requested.end(), path));
    }
    // A site's description of one video served from `file`.
    nlohmann::json described_video(const std::string& title, const std::string& file,
                                   const std::string& ext = "mp4") const {
        return {{"id", "described"},         {"title", title},           {"ext", ext},
                {"url", url(file)},          {"webpage_url", url(file)}, {"extractor", "generic"},
                {"extractor_key", "Generic"}};
    }
    // yt-dlp reads `description` in place of the page: every request of a run is then the
    // download's own.
    void describe(const nlohmann::json& description) {
        fs::remove(bins / "yt-dlp");
        fs::create_symlink(ORVEL_FIXTURES "/described/yt-dlp", bins / "yt-dlp");
        testing::write_file(bins / "description.json", description.dump());
    }
    // What ffprobe says the file plays for, in seconds; 0 when it says nothing.
    double length_of(const fs::path& file) {
        auto o = testing::run_tool("/usr/bin/ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                                        "default=nw=1:nk=1", file.string()});
        return std::atof(o.out.c_str());
    }
    // The answer of a job that found a file of its name in the folder and left it alone.
    static std::string already_there(const fs::path& earlier) {
        return "같은 이름의 파일이 이미 있어 받은 파일을 저장하지 않았습니다 (기존 파일은 그대로 두었습니다). 기존 "
               "파일을 옮기거나 지운 뒤 다시 시도해주세요: " +
               earlier.string();
    }
    // The one job folder under the temporary folder, or the empty path.
    fs::path job_folder() const {
        for (const auto& e : fs::directory_iterator(tools.dir / "tmp")) {
            if (e.path().filename().string().starts_with("orvelydl-job-")) return e.path();
        }
        return {};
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
    std::mutex requests_lock;
    std::vector<std::string> requested;
};

}  // namespace orvel
