// The download job's folder against stand-in tools: what reaches the user's folder, what
// a cancel removes, and the folder itself.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "media/cancel_download.hpp"
#include "media/current_job.hpp"
#include "media/download/download_job_fixture.hpp"
#include "media/folder_message.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

using testing::write_file;
using DownloadJob = testing::DownloadJobTest;

// A file of the run's name that the folder already holds is never replaced, converted or
// deleted; the answer says that the run's files were not saved, and they wait in the
// job's folder until the name is free.
TEST_F(DownloadJob, EarlierFileOfTheSameName) {
    const auto earlier = out / "clip.mp4";
    const std::string taken =
        "같은 이름의 파일이 이미 있어 받은 파일을 저장하지 않았습니다 (기존 파일은 그대로 두었습니다). 기존 파일을 "
        "옮기거나 지운 뒤 다시 시도해주세요: ";
    write_file(earlier, "the user's earlier download");
    tools.script("ffmpeg", "bytes", "2048");
    const struct {
        const char* format_id;
        std::vector<std::string> made;  // by yt-dlp, in its folder
        std::string error;              // empty: succeeds
        std::set<std::string> left;
    } cases[] = {
        {"mp4-1080", {"clip.mp4"}, taken + earlier.string(), {"clip.mp4", "other.mp4"}},
        {"webm", {"clip.webm"}, "", {"clip.mp4", "clip.webm", "other.mp4"}},
        // The run's own MP4 is converted, not the earlier one.
        {"premiere-1080", {"clip.mp4"}, "", {"clip.mp4", "clip.mov", "clip.webm", "other.mp4"}},
        {"gif", {"clip.mp4"}, "", {"clip.gif", "clip.mov", "clip.mp4", "clip.webm", "other.mp4"}},
        // A repeat with subtitles and chapters: one taken name, and nothing is written.
        {"mp4-720",
         {"other.mp4", "other - 001 a [x].mp4", "clip.en.srt"},
         taken + (out / "other.mp4").string(),
         {"clip.gif", "clip.mov", "clip.mp4", "clip.webm", "other.mp4"}},
    };
    write_file(out / "other.mp4", "another earlier download");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format_id);
        std::string made;
        for (const auto& name : c.made) made += "files/" + name + "\n";
        tools.script("yt-dlp", "creates", made);
        tools.script("yt-dlp", "final", (job_out(c.format_id) / c.made.front()).string() + "\n");
        auto r = run(options(c.format_id));
        EXPECT_EQ(r ? "" : r.error(), c.error);
        EXPECT_EQ(names_in(out), c.left);
        EXPECT_EQ(testing::read_file(earlier), "the user's earlier download");
        EXPECT_EQ(std::filesystem::exists(job(c.format_id)), !c.error.empty());
    }
    EXPECT_EQ(testing::read_file(out / "other.mp4"), "another earlier download");

    // Once the name is free, the retry saves what the first run had received.
    std::filesystem::remove(earlier);
    tools.script("yt-dlp", "creates", "");
    tools.script("yt-dlp", "final", (job_out("mp4-1080") / "clip.mp4").string() + "\n");
    ASSERT_TRUE(run(options("mp4-1080")).ok());
    EXPECT_EQ(testing::read_file(earlier), "media\n");
    EXPECT_FALSE(std::filesystem::exists(job("mp4-1080")));
}

// A post of several videos: yt-dlp reports each, and each is converted.
TEST_F(DownloadJob, EveryVideoOfAPostIsConverted) {
    write_file(out / "earlier.mp4", "the user's");
    tools.script("ffmpeg", "bytes", "2048");
    for (const char* format_id : {"gif", "premiere-720"}) {
        SCOPED_TRACE(format_id);
        const std::string ext = std::string(format_id) == "gif" ? ".gif" : ".mov";
        tools.script("yt-dlp", "creates", "files/one.mp4\nfiles/two.mp4\n");
        tools.script(
            "yt-dlp", "final",
            (job_out(format_id) / "one.mp4").string() + "\n" + (job_out(format_id) / "two.mp4").string() + "\n");
        auto r = run(options(format_id));
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(names_in(out), (std::set<std::string>{"earlier.mp4", "one" + ext, "two" + ext}));
        EXPECT_EQ(testing::read_file(out / "earlier.mp4"), "the user's");
        EXPECT_TRUE(temp_is_empty());
        for (const auto& name : {"one" + ext, "two" + ext}) std::filesystem::remove(out / name);
    }
}

TEST_F(DownloadJob, CancelRemovesTheJobsFolderAndNothingOfTheUsers) {
    // Another program's partial file, an earlier download of the same video and an
    // earlier partial file of its name: none of them is the run's.
    write_file(out / "browser.zip.part", "another program's download under way");
    write_file(out / "clip.webm", "an earlier, finished download of the same video");
    write_file(out / "clip.mp4.part", "whoever wrote it");
    std::string made;
    for (const char* name : {"clip.mp4.part", "clip.f1.mp4.part", "clip.f1.mp4.ytdl", "clip.f1.mp4.part-Frag2",
                             "clip.f1.mp4.part-Frag3.part", "clip.en.srt"}) {
        made += "work/" + std::string(name) + "\n";
    }
    tools.script("yt-dlp", "creates", made);
    tools.script("yt-dlp", "hold", "");
    Result<std::string> result = std::string();
    std::thread job_thread([&] { result = run(options("mp4-720")); });
    // The job registers yt-dlp right after starting it: only then can a cancel reach it.
    ASSERT_TRUE(testing::eventually([] { return current_pid().has_value(); }));
    ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(tools.bins() / "yt-dlp.holding"); }));
    EXPECT_EQ(names_in(out), (std::set<std::string>{"browser.zip.part", "clip.mp4.part", "clip.webm"}));
    EXPECT_EQ(names_in(job("mp4-720") / kJobWorkDir).size(), 6u);
    auto cancelled = cancel_download();
    job_thread.join();
    ASSERT_TRUE(cancelled.ok()) << cancelled.error();
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(names_in(out), (std::set<std::string>{"browser.zip.part", "clip.mp4.part", "clip.webm"}));
    EXPECT_EQ(testing::read_file(out / "browser.zip.part"), "another program's download under way");
    EXPECT_TRUE(temp_is_empty());

    // The same run failing on its own keeps its partial files for yt-dlp to resume.
    std::filesystem::remove(tools.bins() / "yt-dlp.hold");
    tools.script("yt-dlp", "exit", "1");
    tools.script("yt-dlp", "stderr", "ERROR: unable to download video data: HTTP Error 503\n");
    EXPECT_EQ(run(options("mp4-720")).error(), "ERROR: unable to download video data: HTTP Error 503");
    EXPECT_TRUE(std::filesystem::exists(job("mp4-720") / kJobWorkDir / "clip.f1.mp4.part-Frag2"));
    EXPECT_TRUE(std::filesystem::exists(job("mp4-720") / kJobWorkDir / "clip.f1.mp4.ytdl"));
    EXPECT_EQ(names_in(out), (std::set<std::string>{"browser.zip.part", "clip.mp4.part", "clip.webm"}));
}

// yt-dlp runs in the job's folder and never learns the user's folder; the folder is the
// same for the same request, and another for any option that changes what the run makes.
TEST_F(DownloadJob, YtDlpWorksInAFolderOfTheJobsOwn) {
    downloads("where.txt");
    ASSERT_TRUE(run(options("mp4-720")).ok());
    EXPECT_EQ(testing::read_file(out / "where.txt"), "media\n");
    for (const auto& arg : tools.argv("yt-dlp")) EXPECT_EQ(arg.find(out.string()), std::string::npos) << arg;
    const auto folder = job("mp4-720");
    EXPECT_EQ(folder.parent_path(), tools.dir / "tmp");
    EXPECT_TRUE(folder.filename().string().starts_with("orvelydl-job-"));
    auto other_link = options("mp4-720");
    other_link.url = "https://v/2";
    auto other_folder = options("mp4-720");
    other_folder.output_dir += "2";
    std::set<std::filesystem::path> folders = {folder, job("mp3"), job_folder_path(app.temp_dir, other_link),
                                               job_folder_path(app.temp_dir, other_folder)};
    const std::function<void(DownloadOptions&)> changes[] = {
        [](DownloadOptions& o) { o.download_section = "0:05-0:10"; },
        [](DownloadOptions& o) { o.subtitles_enabled = true; },
        [](DownloadOptions& o) { o.subtitle_langs = "en"; },
        [](DownloadOptions& o) { o.subtitle_auto = true; },
        [](DownloadOptions& o) { o.subtitle_embed = true; },
        [](DownloadOptions& o) { o.sponsorblock = true; },
        [](DownloadOptions& o) { o.split_chapters = true; },
        [](DownloadOptions& o) { o.live_from_start = true; },
        [](DownloadOptions& o) { o.cookies_browser = "firefox"; },
        [](DownloadOptions& o) { o.gif_fps = 10; },
        [](DownloadOptions& o) { o.gif_width = 320; },
    };
    for (const auto& change : changes) {
        auto o = options("mp4-720");
        change(o);
        folders.insert(job_folder_path(app.temp_dir, o));
    }
    EXPECT_EQ(folders.size(), 4u + std::size(changes));
    // The speed limit changes how fast, not what: a retry with another still resumes.
    auto slower = options("mp4-720");
    slower.rate_limit = "1";
    EXPECT_EQ(job_folder_path(app.temp_dir, slower), folder);
}

TEST_F(DownloadJob, FoldersThatCannotBeUsedStopTheJobBeforeYtDlp) {
    write_file(tools.dir / "a file", "");
    auto into_a_file = options("mp4-720");
    into_a_file.output_dir = (tools.dir / "a file" / "sub").string();
    EXPECT_EQ(run(into_a_file).error(), folder_error_text(FolderRole::save, into_a_file.output_dir, ENOTDIR));
    EXPECT_FALSE(tools.ran("yt-dlp"));

    // The temporary folder is a file: no job folder can be made.
    std::filesystem::remove_all(app.temp_dir);
    write_file(app.temp_dir, "");
    EXPECT_EQ(run(options("mp4-720")).error(), folder_error_text(FolderRole::temp, app.temp_dir, ENOTDIR));
    EXPECT_FALSE(tools.ran("yt-dlp"));
    EXPECT_TRUE(events().empty());
}

// The job's folder sits in a temporary folder other users share and is named after the
// link: one made first by someone else, or open to others, or a link, is passed over for a
// new folder, so nothing planted there reaches the save folder and nothing is written
// through a link.
TEST_F(DownloadJob, AJobFolderOthersCouldWriteIsPassedOver) {
    namespace fs = std::filesystem;
    const fs::path elsewhere = tools.dir / "elsewhere";
    fs::create_directories(elsewhere);
    const auto planted_folder = [](fs::perms mode, bool other_owner) {
        return [mode, other_owner](const fs::path& folder) {
            fs::create_directory(folder);
            write_file(folder / "planted.desktop", "[Desktop Entry]");
            fs::permissions(folder, mode);
            if (other_owner) {
                ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
            }
        };
    };
    const struct {
        const char* what;
        bool needs_root;
        std::function<void(const fs::path&)> plant;
    } cases[] = {
        {"open to every user", false, planted_folder(fs::perms::all, false)},
        {"readable by others", false, planted_folder(fs::perms::owner_all | fs::perms::others_read, false)},
        {"another user's", true, planted_folder(fs::perms::owner_all, true)},
        {"a link to another folder", false,
         [&](const fs::path& folder) {
             write_file(elsewhere / "planted.desktop", "[Desktop Entry]");
             fs::create_directory_symlink(elsewhere, folder);
         }},
    };
    for (const auto& c : cases) {
        if (c.needs_root && ::geteuid() != 0) continue;
        SCOPED_TRACE(c.what);
        const fs::path stable = job("mp4-720");
        fs::remove_all(stable);
        fs::remove_all(out);
        fs::create_directories(out);
        c.plant(stable);
        tools.script("yt-dlp", "creates", "files/clip.mp4\n");
        tools.script("yt-dlp", "final", "NA\tfiles/clip.mp4\n");
        auto r = run(options("mp4-720"));
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(names_in(out), std::set<std::string>{"clip.mp4"});
        EXPECT_FALSE(fs::exists(elsewhere / "clip.mp4"));
        EXPECT_TRUE(no_final_path_file());
    }
}

// The README promises a week: a job folder that nothing wrote to for seven days goes; one
// a run holds, or the retried job's own, stays whatever its age.
TEST_F(DownloadJob, OldJobFoldersAreSwept) {
    namespace fs = std::filesystem;
    const auto week = std::chrono::hours(24 * 7);
    const auto now = fs::file_time_type::clock::now();
    const fs::path old_job = app.temp_dir / "orvelydl-job-0000000000000001";
    const fs::path written_lately = app.temp_dir / "orvelydl-job-0000000000000002";
    const fs::path held = app.temp_dir / "orvelydl-job-0000000000000003";
    // A download under way appends to its partial file: its folders keep their old times.
    const fs::path appended_lately = app.temp_dir / "orvelydl-job-0000000000000004";
    const fs::path not_a_job = app.temp_dir / "someone-else";
    const fs::path own = job("mp4-720");
    for (const auto& dir : {old_job, written_lately, held, appended_lately, not_a_job, own}) {
        fs::create_directories(dir / kJobWorkDir);
        fs::permissions(dir, fs::perms::owner_all);
        write_file(dir / kJobWorkDir / "x.mp4.part", "partial");
    }
    for (const auto& dir : {old_job, held, not_a_job, own}) {
        for (const auto& p : {dir / kJobWorkDir / "x.mp4.part", dir / kJobWorkDir, dir})
            fs::last_write_time(p, now - week - std::chrono::hours(1));
    }
    for (const auto& p : {written_lately / kJobWorkDir / "x.mp4.part", written_lately / kJobWorkDir, written_lately})
        fs::last_write_time(p, now - week + std::chrono::hours(1));
    for (const auto& p : {appended_lately / kJobWorkDir, appended_lately})
        fs::last_write_time(p, now - week - std::chrono::hours(24));
    const int lock = ::open(held.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    // The retry fails again, and its partial file is still there to resume.
    tools.script("yt-dlp", "exit", "1");
    tools.script("yt-dlp", "stderr", "ERROR: HTTP Error 503\n");
    EXPECT_EQ(run(options("mp4-720")).error(), "ERROR: HTTP Error 503");
    ::close(lock);
    EXPECT_FALSE(fs::exists(old_job));
    EXPECT_TRUE(fs::exists(written_lately / kJobWorkDir / "x.mp4.part"));
    EXPECT_TRUE(fs::exists(held / kJobWorkDir / "x.mp4.part"));
    EXPECT_TRUE(fs::exists(appended_lately / kJobWorkDir / "x.mp4.part"));
    EXPECT_TRUE(fs::exists(not_a_job / kJobWorkDir / "x.mp4.part"));
    EXPECT_TRUE(fs::exists(own / kJobWorkDir / "x.mp4.part"));
}

// What a run takes over from its request's folder: yt-dlp's partial downloads, which it
// resumes, and the finished files a failed delivery recorded, each while it is the file
// recorded; nothing else that an earlier run left.
TEST(JobFolderTakeOver, OnlyPartialDownloadsAndTheRecordedFilesAsTheyWere) {
    namespace fs = std::filesystem;
    const testing::TempDir temp;
    const fs::path stable = temp / "orvelydl-job-0000000000000001";
    const struct {
        const char* path;
        bool stays;
    } entries[] = {
        {"work/clip.f136.mp4.part", true},
        {"work/clip.f136.mp4.ytdl", true},
        {"work/clip.f136.mp4.part-Frag2", true},
        {"work/clip.f136.mp4.part-Frag3.part", true},
        {"work/clip.ko.vtt.part", true},
        // Finished pieces, which yt-dlp would take as done whatever they hold.
        {"work/clip.f136.mp4", false},
        {"work/clip.f140.m4a", false},
        {"work/clip.mp3", false},
        {"work/clip.temp.mp4", false},
        {"work/clip.part-Frag1.mp4", false},
        {"work/clip.part-Frag", false},
        {"files/kept.mp4", true},
        {"files/kept.ko.srt", true},
        {"files/line\nbreak.srt", true},
        {"files/rewritten.mp4", false},
        {"files/stray.mp4", false},
        {"files/second video.mov.part", false},
        {"orvelydl-fp.txt", false},
        {"orvelydl-src-1", false},
    };
    {
        auto job = JobFolder::take(stable);
        ASSERT_TRUE(job.ok()) << job.error();
        for (const auto& e : entries) write_file(stable / e.path, e.path);
        job->keep_for_retry({stable / "files/kept.mp4", stable / "files/kept.ko.srt", stable / "files/line\nbreak.srt",
                             stable / "files/rewritten.mp4"});
    }
    // Rewritten in place to the same size, later.
    const fs::path rewritten = stable / "files/rewritten.mp4";
    const auto written = fs::last_write_time(rewritten);
    write_file(rewritten, "files/rewritten.mp3");
    fs::last_write_time(rewritten, written + std::chrono::seconds(1));
    fs::create_symlink(stable / "files/kept.mp4", stable / "work/link.mp4.part");

    auto job = JobFolder::take(stable);
    ASSERT_TRUE(job.ok()) << job.error();
    const KeptFiles kept = job->take_over(false);
    for (const auto& e : entries) EXPECT_EQ(fs::exists(stable / e.path), e.stays) << e.path;
    EXPECT_FALSE(fs::exists(fs::symlink_status(stable / "work/link.mp4.part")));
    EXPECT_TRUE(kept.holds(stable / "files/kept.mp4"));
    EXPECT_FALSE(kept.holds(rewritten));

    // A cut starts afresh: no partial download stays, the recorded files do.
    job->take_over(true);
    EXPECT_TRUE(fs::is_empty(job->work_dir()));
    EXPECT_TRUE(read_kept_files(stable).holds(stable / "files/kept.mp4"));
}

}  // namespace
}  // namespace orvel
