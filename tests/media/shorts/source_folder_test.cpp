// The shorts job's own folder in the temporary folder, and the sweep of what earlier jobs
// of this user left there; the stand-in tools are those of tests/fixtures/shorts.

#include "media/shorts/source_folder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "media/shorts/generate_shorts.hpp"
#include "support/app_process.hpp"
#include "support/eventually.hpp"
#include "support/processes.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using orvel::testing::read_file;
using orvel::testing::TempDir;
using orvel::testing::write_file;

std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Makes `path` look as if nothing had changed in it for two minutes.
void age(const fs::path& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(2));
}

TEST(SourceFolder, FreshClosedToOthersAndRemovedWithItsContents) {
    TempDir tmp;
    fs::path made;
    {
        auto first = make_source_folder(tmp.path());
        auto second = make_source_folder(tmp.path());
        ASSERT_TRUE(first) << first.error();
        ASSERT_TRUE(second) << second.error();
        made = first->path();
        EXPECT_NE(first->path(), second->path());
        EXPECT_EQ(made.parent_path(), tmp.path());
        EXPECT_TRUE(made.filename().string().starts_with("orvelshorts-"));
        struct stat st {};
        ASSERT_EQ(::lstat(made.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700U);
        write_file(made / "orvelshorts_src_1.mp4.part", "partial");
        WorkFolder moved = std::move(*first);  // the moved-from one removes nothing
        EXPECT_TRUE(fs::exists(made / "orvelshorts_src_1.mp4.part"));
    }
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(SourceFolder, TemporaryFolderThatTakesNoFolderGivesTheSystemsMessage) {
    TempDir tmp;
    const auto missing = make_source_folder(tmp / "missing");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("(os error 2)"), std::string::npos) << missing.error();
}

TEST(SourceFolder, SweepTakesOnlyThisUsersOldUnheldLeftovers) {
    TempDir tmp, elsewhere;
    // Old, unheld: goes with its contents.
    fs::create_directory(tmp / "orvelshorts-old");
    write_file(tmp / "orvelshorts-old" / "orvelshorts_src_1.mp4.part", "x");
    age(tmp / "orvelshorts-old" / "orvelshorts_src_1.mp4.part");
    age(tmp / "orvelshorts-old");
    // Changed a moment ago: may be a job's folder between its making and its lock.
    fs::create_directory(tmp / "orvelshorts-fresh");
    // Held by a running job, however old.
    auto running = make_source_folder(tmp.path());
    ASSERT_TRUE(running);
    age(running->path());
    // A link of that name: neither it nor what it points at is touched.
    write_file(elsewhere / "target" / "precious", "keep");
    fs::create_directory_symlink(elsewhere / "target", tmp / "orvelshorts-link");
    age(elsewhere / "target");
    // The old flat names: this user's files and links go, never what a link points at.
    for (const char* name : {"orvelshorts_src_1.mp4", "orvelshorts_src_2.mp4.part", "orvelshorts_src_\xff.mp4"}) {
        write_file(tmp / name, "x");
    }
    fs::create_symlink(elsewhere / "target" / "precious", tmp / "orvelshorts_src_3.mp4");
    ::mkfifo((tmp / "orvelshorts_src_4.mp4").c_str(), 0600);
    fs::create_directory(tmp / "orvelshorts_src_dir");
    write_file(tmp / "other.mp4", "x");

    sweep_source_leftovers(tmp.path());
    std::vector<std::string> left{"orvelshorts-fresh", "orvelshorts-link", "orvelshorts_src_dir", "other.mp4",
                                  running->path().filename().string()};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(entries(tmp.path()), left);
    EXPECT_EQ(read_file(elsewhere / "target" / "precious"), "keep");
    sweep_source_leftovers(tmp / "missing");  // a folder that cannot be listed is passed over
}

TEST(SourceFolder, SweepLeavesOtherUsersEntries) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    TempDir tmp;
    constexpr uid_t other = 65534;
    fs::create_directory(tmp / "orvelshorts-theirs");
    write_file(tmp / "orvelshorts-theirs" / "f", "x");
    write_file(tmp / "orvelshorts_src_9.mp4", "theirs");
    for (const char* name : {"orvelshorts-theirs/f", "orvelshorts-theirs", "orvelshorts_src_9.mp4"}) {
        ASSERT_EQ(::lchown((tmp / name).c_str(), other, other), 0);
    }
    age(tmp / "orvelshorts-theirs");
    sweep_source_leftovers(tmp.path());
    EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"orvelshorts-theirs", "orvelshorts_src_9.mp4"}));
    EXPECT_TRUE(fs::exists(tmp / "orvelshorts-theirs" / "f"));
}

// A data folder whose tools are the stand-ins, each playing the files beside it.
struct StandIns {
    TempDir data;
    StandIns() {
        fs::create_directories(bin());
        for (const char* tool : {"yt-dlp", "ffmpeg", "ffprobe"})
            fs::copy_file(fs::path(ORVEL_FIXTURES) / "shorts" / tool, bin() / tool);
        write_file(bin() / "probe.out", R"({"title":"t","duration":100})"
                                        "\n");
    }
    fs::path bin() const { return data / "binaries"; }
};

std::vector<fs::path> job_folders(const fs::path& tmp) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(tmp)) {
        if (e.path().filename().string().starts_with(kSourceFolderPrefix)) found.push_back(e.path());
    }
    return found;
}

// Makes everything in `folder` look as if nothing had changed in it for two minutes.
void age_all(const fs::path& folder) {
    for (const auto& e : fs::recursive_directory_iterator(folder)) age(e.path());
    age(folder);
}

// The application killed while the job's tool goes on in the job's folder: the next job's
// sweep leaves the folder to the tool while it runs, and takes it once the tool has ended.
TEST(SourceFolder, AToolOutlivingTheApplicationKeepsItFromTheSweep) {
    const struct {
        const char* what;
        const char* tool;  // the stand-in still at work when the application is killed
    } cases[] = {{"the source download", "download"}, {"a clip encode", "ffmpeg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp, out;
        StandIns killed_app, next_app;
        write_file(killed_app.bin() / (c.tool + std::string(".hold")), "");
        const nlohmann::json opts = {{"url", "https://example.com/watch?v=abc"},
                                     {"output_dir", out.path()},
                                     {"shorts_count", 1},
                                     {"clip_duration", 30}};
        auto killed = testing::start_app(killed_app.data.path(), tmp.path(), "generate_shorts", {{"opts", opts}});
        ASSERT_TRUE(killed);
        const fs::path said = killed_app.bin() / (c.tool + std::string(".said"));
        ASSERT_TRUE(testing::eventually([&] { return fs::exists(said); }));
        const auto left = job_folders(tmp.path());
        ASSERT_EQ(left.size(), 1u);
        const fs::path source = left[0] / ("orvelshorts_src_" + std::to_string(killed->pid()) + ".mp4");
        // The stand-in has said its say and writes its file.
        ASSERT_TRUE(testing::eventually([&] { return fs::exists(source); }));
        const pid_t orphan = std::stoi(read_file(killed_app.bin() / (c.tool + std::string(".pid"))));
        testing::kill_app(*killed);
        ASSERT_TRUE(testing::running(orphan));

        // Another job, long enough after for the sweep: the tool's folder stays while it runs.
        age_all(left[0]);
        AppHandle app;
        app.data_dir = next_app.data.path();
        app.temp_dir = tmp.path();
        ShortsOptions next;
        next.url = opts["url"];
        next.output_dir = (out / "next").string();
        next.shorts_count = 1;
        next.clip_duration = 30;
        auto made = generate_shorts(app, next, {});
        ASSERT_TRUE(made.ok()) << made.error();
        EXPECT_EQ(job_folders(tmp.path()), left);
        EXPECT_TRUE(fs::exists(source));

        // Once it has ended, the next job's sweep takes what it left.
        ASSERT_EQ(::kill(-orphan, SIGKILL), 0);
        ASSERT_TRUE(testing::group_gone(orphan));
        made = generate_shorts(app, next, {});
        ASSERT_TRUE(made.ok()) << made.error();
        EXPECT_TRUE(job_folders(tmp.path()).empty());
    }
}

}  // namespace
}  // namespace orvel
