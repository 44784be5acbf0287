// Where a download's files go, with Debian's yt-dlp: into the chosen folder whatever its
// name, finished or not at all, also when the server fails part-way or the disk is full.

#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>

#include "media/download/job_folder.hpp"
#include "media/folder_message.hpp"
#include "media/real_tools.hpp"
#include "support/described_format.hpp"
#include "support/small_tmpfs.hpp"

namespace orvel {
namespace {

using nlohmann::json;

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Names that yt-dlp's template language would expand ("%(id)s", "%%") or that its
// --windows-filenames sanitizing rewrites when they pass through it (the reserved
// characters, a trailing point or space): the files must land in the folder as named.
TEST_F(RealTools, TheChosenFolderWhateverItsName) {
    const char* folders[] = {"Clips: 2024 ?|<>\"* %(id)s %% 100%.", "trailing space "};
    std::vector<std::string> made;
    for (const char* name : folders) {
        SCOPED_TRACE(name);
        const fs::path folder = out / name;
        auto o = options("mp4-480");
        o.output_dir = folder.string();
        auto r = download_video(app, o);
        ASSERT_TRUE(r.ok()) << r.error();
        made.emplace_back(name);
        std::sort(made.begin(), made.end());
        EXPECT_EQ(files_in_out(), made);  // no look-alike folder beside it
        o.format_id = "premiere-480";
        r = download_video(app, o);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(names_in(folder), (std::vector<std::string>{"clip.mov", "clip.mp4"}));
        // The earlier file is found in that very folder.
        o.format_id = "mp4-480";
        EXPECT_EQ(download_video(app, o).error(), already_there(folder / "clip.mp4"));
        EXPECT_EQ(names_in(folder), (std::vector<std::string>{"clip.mov", "clip.mp4"}));
        EXPECT_EQ(files_in_out(), made);
    }
}

// The server drops the connection half-way, then answers 503 until it recovers. The
// failure leaves nothing in the folder; the retry resumes from where the first run got
// and answers "ok" with the whole file and nothing else.
TEST_F(RealTools, RetryAfterAServerThatFailsPartWay) {
    const std::string body = testing::read_file(served / "clip.mp4");
    std::atomic<bool> failing{true};
    std::atomic<int> requests{0};
    std::mutex ranges_lock;
    std::vector<std::string> ranges;
    server.Get("/flaky.mp4", [&](const httplib::Request& req, httplib::Response& res) {
        if (requests++ == 0) {
            const std::size_t half = body.size() / 2;
            res.set_content_provider(body.size(), "video/mp4",
                                     [&, half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset >= half) return false;  // the connection drops
                                         sink.write(body.data() + offset, half - offset);
                                         return true;
                                     });
            return;
        }
        if (failing) {
            res.status = 503;
            return;
        }
        std::lock_guard hold(ranges_lock);
        ranges.push_back(req.get_header_value("Range"));
        res.set_content(body, "video/mp4");
    });
    // A site's description, so that every request of the run is the download's own.
    fs::remove(bins / "yt-dlp");
    fs::create_symlink(ORVEL_FIXTURES "/described/yt-dlp", bins / "yt-dlp");
    testing::write_file(bins / "description.json", json{{"id", "flaky"},
                                                        {"title", "flaky"},
                                                        {"ext", "mp4"},
                                                        {"url", url("flaky.mp4")},
                                                        {"webpage_url", url("flaky.mp4")},
                                                        {"extractor", "generic"},
                                                        {"extractor_key", "Generic"}}
                                                       .dump());

    auto r = download_video(app, options("mp4-720", "flaky.mp4"));
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("503"), std::string::npos) << r.error();
    EXPECT_TRUE(files_in_out().empty());
    ASSERT_FALSE(job_folder().empty());
    EXPECT_EQ(names_in(job_folder() / kJobWorkDir), std::vector<std::string>{"flaky.mp4.part"});
    EXPECT_FALSE(fs::exists(job_folder() / kJobOutputDir));

    failing = false;
    r = download_video(app, options("mp4-720", "flaky.mp4"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"flaky.mp4"});
    EXPECT_EQ(testing::read_file(out / "flaky.mp4"), body);
    EXPECT_TRUE(fs::is_empty(tools.dir / "tmp"));
    std::lock_guard hold(ranges_lock);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], "bytes=" + std::to_string(body.size() / 2) + "-");  // resumed
}

// A post of two videos (a playlist that --no-playlist cannot narrow): each becomes a GIF
// or a MOV, and no MP4 is left beside them.
TEST_F(RealTools, EveryVideoOfAPostIsConverted) {
    fs::copy_file(served / "clip.mp4", served / "two.mp4");
    const auto video = [&](const char* id, const char* title, const char* file) {
        return json{{"id", id},
                    {"title", title},
                    {"ext", "mp4"},
                    {"url", url(file)},
                    {"webpage_url", url(file)},
                    {"extractor", "generic"},
                    {"extractor_key", "Generic"}};
    };
    const json post{{"_type", "playlist"},
                    {"id", "post"},
                    {"title", "post"},
                    {"webpage_url", url("post")},
                    {"extractor", "generic"},
                    {"extractor_key", "Generic"},
                    {"entries", {video("one", "first video", "clip.mp4"), video("two", "second video", "two.mp4")}}};
    const fs::path described = tools.dir / "post.json";
    testing::write_file(described, post.dump());
    // yt-dlp drops a loaded description's entries unless told to keep them.
    fs::remove(bins / "yt-dlp");
    testing::write_file(
        bins / "yt-dlp",
        "#!/bin/sh\nexec /usr/bin/yt-dlp --no-clean-info-json --load-info-json '" + described.string() + "' \"$@\"\n",
        true);
    const struct {
        const char* format_id;
        std::vector<std::string> made;
    } cases[] = {
        {"gif", {"first video.gif", "second video.gif"}},
        {"premiere-720", {"first video.mov", "second video.mov"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format_id);
        fs::remove_all(out);
        auto r = download_video(app, options(c.format_id, "post"));
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(files_in_out(), c.made);
        EXPECT_TRUE(fs::is_empty(tools.dir / "tmp"));
    }
    EXPECT_EQ(codec_of(out / "second video.mov", "v:0"), "prores");

    // The first GIF would replace the user's own, the second cannot be placed (a folder has
    // its name): the user's GIF is there again and the answer says the folder is as it was.
    fs::remove_all(out);
    testing::write_file(out / "first video.gif", "the user's GIF");
    testing::write_file(out / "second video.gif" / "inside", "the user's folder");
    auto r = download_video(app, options("gif", "post"));
    EXPECT_EQ(r ? "ok" : r.error(), "받은 파일을 저장 폴더로 옮기지 못해 저장 폴더는 받기 전 그대로입니다. " +
                                        (out / "second video.gif").string() + " (Is a directory (os error 21))");
    EXPECT_EQ(files_in_out(), (std::vector<std::string>{"first video.gif", "second video.gif"}));
    EXPECT_EQ(testing::read_file(out / "first video.gif"), "the user's GIF");
    EXPECT_EQ(testing::read_file(out / "second video.gif" / "inside"), "the user's folder");
    // Once the name is free, both are saved.
    fs::remove_all(out / "second video.gif");
    r = download_video(app, options("gif", "post"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(files_in_out(), (std::vector<std::string>{"first video.gif", "second video.gif"}));
    EXPECT_EQ(testing::read_file(out / "first video.gif").substr(0, 6), "GIF89a");
    EXPECT_TRUE(fs::is_empty(tools.dir / "tmp"));
}

// A small tmpfs, mounted for the test and gone with it.
struct SmallDisk {
    fs::path dir;
    bool mounted = false;
    explicit SmallDisk(fs::path at) : dir(std::move(at)) {
        fs::create_directories(dir);
        mounted = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=512k") == 0;
    }
    ~SmallDisk() {
        if (mounted) ::umount2(dir.c_str(), MNT_DETACH);
    }
};

// A video of some megabytes on a disk of 512 KiB: the user's folder there, or the
// temporary folder. Either way the answer names the lack of space and the user's folder
// holds nothing; a full temporary folder is not left full, and a job that fits then works.
TEST_F(RealTools, FullDiskLeavesNothingInTheFolder) {
    SmallDisk disk(tools.dir / "small");
    if (!disk.mounted) GTEST_SKIP() << "no tmpfs could be mounted (this needs root)";
    auto made = testing::run_tool(
        "/usr/bin/ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=640x480:rate=25,noise=alls=100:allf=t",
                            "-t", "3", "-c:v", "mpeg4", "-q:v", "1", (served / "big.mp4").string()});
    ASSERT_EQ(made.status.code, 0) << made.err;
    ASSERT_GT(fs::file_size(served / "big.mp4"), 1u << 20);
    auto o = options("mp4-best", "big.mp4");
    o.output_dir = (disk.dir / "videos").string();
    auto r = download_video(app, o);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("No space left on device"), std::string::npos) << r.error();
    EXPECT_TRUE(names_in(disk.dir / "videos").empty());  // no partial copy either
    // The finished download waits for a retry once there is room.
    EXPECT_EQ(names_in(job_folder() / kJobOutputDir), std::vector<std::string>{"big.mp4"});

    AppHandle on_small = app;
    on_small.temp_dir = disk.dir / "tmp";
    fs::create_directories(on_small.temp_dir);
    r = download_video(on_small, options("mp4-best", "big.mp4"));
    EXPECT_EQ(r ? "ok" : r.error(), temp_full_text(on_small.temp_dir));
    EXPECT_TRUE(files_in_out().empty());
    EXPECT_TRUE(names_in(on_small.temp_dir).empty()) << "the partial files are gone";
    r = download_video(on_small, options("mp4-best"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(testing::read_file(out / "clip.mp4"), testing::read_file(served / "clip.mp4"));
}

// The temporary folder has room for the download but not for what comes after it: yt-dlp's
// merge of two formats, which says only "Conversion failed!", or the ProRes or GIF
// conversion. Each answers that the temporary folder is full and leaves it as it was,
// so the next job has the room back.
TEST_F(RealTools, TemporaryFolderFullAfterTheDownload) {
    const testing::SmallTmpfs disk("8m");
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const auto make = [&](const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), {"-v", "error"});
        args.push_back((served / name).string());
        auto made = testing::run_tool("/usr/bin/ffmpeg", args);
        ASSERT_EQ(made.status.code, 0) << made.err;
    };
    make("v.mp4", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25,noise=alls=60:allf=t", "-t", "2", "-an", "-c:v",
                   "libx264", "-preset", "ultrafast", "-crf", "30"});
    make("a.m4a", {"-f", "lavfi", "-i", "anoisesrc=d=2", "-vn", "-c:a", "aac", "-b:a", "32k"});
    json merged = described_video("clip", "v.mp4");
    merged.erase("url");
    merged["formats"] = {testing::described_format("v", url("v.mp4"), "mp4", 320, 240),
                         testing::described_format("a", url("a.m4a"), "m4a")};
    const json whole = described_video("clip", "clip.mp4");  // one file, no merge
    const auto size = [&](const char* name) { return fs::file_size(served / name); };
    const struct {
        const char* what;
        const char* format_id;
        const json& description;
        std::uintmax_t room;  // what the download itself takes, and a little more
    } cases[] = {
        {"merge", "mp4-480", merged, size("v.mp4") + size("a.m4a") + (96 << 10)},
        {"gif", "gif", whole, size("clip.mp4") + (32 << 10)},
        {"prores", "premiere-480", whole, size("clip.mp4") + (32 << 10)},
    };
    app.temp_dir = disk.path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(disk.path() / "filler");
        fs::remove_all(out);
        disk.fill_leaving(c.room);
        describe(c.description);
        auto r = download_video(app, options(c.format_id));
        EXPECT_EQ(r ? "ok" : r.error(), temp_full_text(disk.path()));
        EXPECT_TRUE(!fs::exists(out) || files_in_out().empty());
        EXPECT_EQ(names_in(disk.path()), std::vector<std::string>{"filler"}) << "the job's folder is gone";
    }
    // With the room back, the same request works.
    fs::remove(disk.path() / "filler");
    fs::remove_all(out);
    auto merged_now = download_video(app, options("mp4-480"));
    ASSERT_TRUE(merged_now) << merged_now.error();
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.mp4"});
}

}  // namespace
}  // namespace orvel
