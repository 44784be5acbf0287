// The application killed while a download's tool goes on in the request's folder: the
// same request tried again meanwhile works in a folder of its own, the sweep leaves the
// folder alone, and once the tool has ended a retry takes the folder up again.

#include <gtest/gtest.h>
#include <signal.h>

#include "media/download/download_job_fixture.hpp"
#include "support/app_process.hpp"
#include "support/eventually.hpp"
#include "support/processes.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::write_file;
using DownloadJob = testing::DownloadJobTest;

// Makes everything in `folder` look as if nothing had been written there for eight days.
void age_past_a_week(const fs::path& folder) {
    const auto then = fs::file_time_type::clock::now() - std::chrono::hours(24 * 8);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        fs::last_write_time(it->path(), then, ec);
    fs::last_write_time(folder, then, ec);
}

TEST_F(DownloadJob, AToolOutlivingTheApplicationKeepsItsFolder) {
    const struct {
        const char* what;
        const char* format_id;
        const char* tool;  // the one still at work when the application is killed
        const char* made;  // what the tool left in the folder by then
        const char* delivered;
    } cases[] = {
        {"yt-dlp downloading", "mp4-720", "yt-dlp", "work/clip.f1.mp4.part", "clip.mp4"},
        {"the ProRes conversion", "premiere-720", "ffmpeg", "files/clip.mov.part", "clip.mov"},
        {"the GIF conversion", "gif", "ffmpeg", "files/clip.gif.part", "clip.gif"},
    };
    tools.script("ffmpeg", "bytes", "2048");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DownloadOptions o = options(c.format_id);
        const fs::path stable = fs::canonical(app.temp_dir) / job_folder_path(app.temp_dir, o).filename();
        for (const char* what : {".hold", ".holding", ".pids", ".creates", ".final"})
            fs::remove(tools.bins() / (c.tool + std::string(what)));
        if (std::string(c.tool) == "yt-dlp") {
            tools.script("yt-dlp", "creates", std::string(c.made) + "\n");
        } else {
            tools.script("yt-dlp", "creates", "files/clip.mp4\n");
            tools.script("yt-dlp", "final", "NA\tfiles/clip.mp4\n");
        }
        tools.script(c.tool, "hold", "");
        auto killed = testing::start_app(tools.dir.path(), app.temp_dir, "download_video",
                                         {{"opts", {{"url", o.url}, {"format_id", o.format_id}, {"output_dir", out}}}});
        ASSERT_TRUE(killed);
        ASSERT_TRUE(testing::eventually([&] { return fs::exists(tools.bins() / (c.tool + std::string(".holding"))); }));
        const pid_t orphan = testing::pids_in(tools.bins() / (c.tool + std::string(".pids"))).back();
        testing::kill_app(*killed);
        ASSERT_TRUE(testing::running(orphan));
        ASSERT_TRUE(fs::exists(stable / c.made));

        // Tried again at once: a folder of the retry's own, whose file is its own.
        fs::remove(tools.bins() / (c.tool + std::string(".hold")));
        tools.script("yt-dlp", "creates", "files/clip.mp4\n");
        tools.script("yt-dlp", "final", "NA\tfiles/clip.mp4\n");
        auto r = run(o);
        ASSERT_TRUE(r.ok()) << r.error();
        const std::string retried_in = testing::read_file(tools.bins() / "yt-dlp.cwd");
        EXPECT_TRUE(retried_in.starts_with(stable.string() + "-")) << retried_in;
        EXPECT_TRUE(fs::exists(stable / c.made)) << "the tool's file is left to it";
        EXPECT_EQ(names_in(out), std::set<std::string>{c.delivered});

        // A week later another request sweeps old folders: not this one, while its tool runs.
        age_past_a_week(stable);
        fs::remove_all(out);
        fs::create_directories(out);
        auto other = o;
        other.url = "https://v/2";
        ASSERT_TRUE(run(other).ok());
        EXPECT_TRUE(fs::exists(stable / c.made));

        // Once the tool has ended, the request's folder is free for a retry to resume in.
        ASSERT_EQ(::kill(-orphan, SIGKILL), 0);
        ASSERT_TRUE(testing::group_gone(orphan));
        fs::remove_all(out);
        fs::create_directories(out);
        r = run(o);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(testing::read_file(tools.bins() / "yt-dlp.cwd"), stable.string() + "\n");
        EXPECT_EQ(names_in(out), std::set<std::string>{c.delivered});
        fs::remove_all(out);
        fs::create_directories(out);
        for (const auto& e : fs::directory_iterator(app.temp_dir)) fs::remove_all(e.path());
    }
}

}  // namespace
}  // namespace orvel
