// The answers ffprobe gives while yt-dlp is still ending: asked for each reported file, used
// only while that file is unchanged, and never for a file that was not reported.

#include "media/download/early_probe.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/subprocess.hpp"
#include "media/download/final_path_file.hpp"
#include "media/download/job_folder.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

class EarlyProbe : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(files);
        SpawnSpec spec;
        spec.program = "/usr/bin/ffmpeg";
        spec.args = {"-v",       "error",   "-f",         "lavfi",   "-i",      "testsrc=size=160x120:rate=15",
                     "-t",       "2",       "-c:v",       "libx264", "-preset", "ultrafast",
                     "-pix_fmt", "yuv420p", made.string()};
        auto run = run_collect(spec);
        ASSERT_TRUE(run.ok() && run->status.success());
    }
    // As yt-dlp writes it: opened, one line appended, closed.
    void report(const std::string& line) { std::ofstream(fp_file, std::ios::app) << line << "\n"; }
    void put(const std::string& name) { fs::copy_file(made, files / name, fs::copy_options::overwrite_existing); }

    TempDir dir;
    fs::path job = dir / "job";
    fs::path files = job / kJobOutputDir;
    fs::path fp_file = final_path_file(job);
    fs::path made = dir / "made.mp4";
};

TEST_F(EarlyProbe, AnswersForReportedFilesWhileTheyAreUnchanged) {
    EarlyProbes early("/usr/bin/ffprobe", job, files, fp_file);
    put("a.mp4");
    put("unreported.mp4");
    report("files/a.mp4");
    ASSERT_TRUE(testing::eventually([&] { return early.facts_for(files / "a.mp4").has_value(); }));
    const auto facts = early.facts_for(files / "a.mp4");
    EXPECT_TRUE(facts->video);
    EXPECT_EQ(facts->width, 160);
    EXPECT_NEAR(facts->duration, 2, 0.1);

    report("mp4a\tfiles/b.mp4");  // reported before it is there: asked once it is
    put("b.mp4");
    report("mp4a\tfiles/b.mp4");
    ASSERT_TRUE(testing::eventually([&] { return early.facts_for(files / "b.mp4").has_value(); }));
    early.stop();
    EXPECT_FALSE(early.facts_for(files / "unreported.mp4").has_value());

    // The same file rewritten in place, of the same size, its modification time put back:
    // the answer is no longer its.
    struct stat before {};
    ASSERT_EQ(::stat((files / "b.mp4").c_str(), &before), 0);
    {
        std::fstream rewrite(files / "b.mp4", std::ios::in | std::ios::out | std::ios::binary);
        rewrite.seekp(before.st_size / 2);
        rewrite << "rewritten";
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (files / "b.mp4").c_str(), times, 0), 0);
    EXPECT_FALSE(early.facts_for(files / "b.mp4").has_value());

    // Another file under the name: the answer is not its.
    fs::remove(files / "a.mp4");
    testing::write_file(files / "a.mp4", "no longer a video");
    EXPECT_FALSE(early.facts_for(files / "a.mp4").has_value());
}

}  // namespace
}  // namespace orvel
