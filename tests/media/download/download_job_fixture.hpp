#pragma once
// The download job against stand-in tools: a tools folder of fake-tool links, an output
// folder, and the job folder where the stand-in yt-dlp works.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "media/current_job.hpp"
#include "media/download/download_video.hpp"
#include "media/download/job_folder.hpp"
#include "media/fake_tools.hpp"

namespace orvel::testing {

// ffprobe's answer for a file with picture and sound that plays for three seconds.
inline constexpr const char* kPlayable =
    R"({"streams":[{"codec_type":"video","width":160,"height":120},{"codec_type":"audio"}],"format":{"duration":"3.0"}})";

class DownloadJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_current_pid(std::nullopt);
        tools.install("yt-dlp");
        tools.install("ffmpeg");
        tools.install("ffprobe");
        tools.script("ffprobe", "json", kPlayable);
        std::filesystem::create_directories(out);
    }
    void TearDown() override { set_current_pid(std::nullopt); }

    DownloadOptions options(const std::string& format_id) {
        DownloadOptions o;
        o.url = "https://v/1";
        o.format_id = format_id;
        o.output_dir = out.string();
        return o;
    }
    // yt-dlp "downloads" `name` into its working folder during its run and reports it as
    // its final path; answers where the run's file is while the job holds it.
    std::filesystem::path downloads(const std::string& name, const std::string& format_id = "mp4-720") {
        return downloads(name, options(format_id));
    }
    std::filesystem::path downloads(const std::string& name, const DownloadOptions& o) {
        const auto file = job_folder_path(app.temp_dir, o) / kJobOutputDir / name;
        tools.script("yt-dlp", "creates", std::string(kJobOutputDir) + "/" + name + "\n");
        tools.script("yt-dlp", "final", "mp4a.40.2\t" + file.string() + "\n\n");
        return file;
    }
    std::filesystem::path job(const std::string& format_id) {
        return job_folder_path(app.temp_dir, options(format_id));
    }
    // Where the run's finished files wait while the job holds them.
    std::filesystem::path job_out(const std::string& format_id) { return job(format_id) / kJobOutputDir; }
    std::set<std::string> names_in(const std::filesystem::path& dir) const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    }
    Result<std::string> run(const DownloadOptions& o) { return download_video(app, o); }
    std::vector<nlohmann::json> events() {
        std::vector<nlohmann::json> v;
        for (const auto& [name, payload] : tools.events) {
            EXPECT_EQ(name, "download-progress");
            v.push_back(nlohmann::json::parse(payload));
        }
        return v;
    }
    std::vector<std::string> messages() {
        std::vector<std::string> m;
        for (const auto& e : events())
            m.push_back(e["status"].get<std::string>() + "|" + e["message"].get<std::string>());
        return m;
    }
    bool temp_is_empty() const {
        for (const auto& e : std::filesystem::recursive_directory_iterator(tools.dir / "tmp"))
            ADD_FAILURE() << "left: " << e.path();
        return std::filesystem::is_empty(tools.dir / "tmp");
    }
    // No final-path file outlives its run; the job's folder may, for a resume.
    bool no_final_path_file() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tools.dir / "tmp")) {
            if (entry.path().filename().string().starts_with("orvelydl-fp")) return false;
        }
        return true;
    }

    FakeTools tools;
    AppHandle app = tools.app();
    std::filesystem::path out = tools.dir / "out";
};

}  // namespace orvel::testing
