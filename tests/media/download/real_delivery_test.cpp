// What reaches the chosen folder with Debian's yt-dlp, ffmpeg and ffprobe, for requests
// and sources at the edges: cuts past the end, sources already of the converted kind,
// titles and extensions that look like partial or bookkeeping files, a folder that takes
// no new file, and cuts of a source with keyframes seconds apart.

#include <sys/mount.h>
#include <sys/stat.h>

#include "media/real_tools.hpp"
#include "support/file_mode.hpp"
#include "support/small_tmpfs.hpp"

namespace orvel {
namespace {

using nlohmann::json;
using testing::mode_of;
using testing::Umask;

class RealDelivery : public RealTools {
protected:
    void make_source(const std::string& name, std::vector<std::string> encoding) {
        std::vector<std::string> args = {"-v", "error",
                                         "-f", "lavfi",
                                         "-i", "testsrc=size=160x120:rate=15",
                                         "-f", "lavfi",
                                         "-i", "sine=frequency=440:sample_rate=44100"};
        args.insert(args.end(), encoding.begin(), encoding.end());
        args.push_back((served / name).string());
        auto made = testing::run_tool("/usr/bin/ffmpeg", args);
        ASSERT_EQ(made.status.code, 0) << made.err;
    }
    // The clip with Korean subtitles, asked with them.
    DownloadOptions with_subtitles(const std::string& format_id) {
        testing::write_file(served / "ko.vtt", "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\n안녕하세요\n");
        json d = described_video("clip", "clip.mp4");
        d["subtitles"] = {{"ko", {{{"ext", "vtt"}, {"url", url("ko.vtt")}}}}};
        describe(d);
        auto o = options(format_id);
        o.subtitles_enabled = true;
        o.subtitle_langs = "ko";
        return o;
    }
};

// A second kind of the same video with the same subtitles into the same folder: the
// subtitles there are these, and each kind is saved beside the others.
TEST_F(RealDelivery, ASecondKindOfTheSameVideoWithTheSameSubtitles) {
    const struct {
        const char* format_id;
        std::vector<std::string> left;
    } cases[] = {
        {"mp4-480", {"clip.ko.srt", "clip.mp4"}},
        {"gif", {"clip.gif", "clip.ko.srt", "clip.mp4"}},
        {"premiere-480", {"clip.gif", "clip.ko.srt", "clip.mov", "clip.mp4"}},
    };
    ino_t subtitles = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format_id);
        auto r = download_video(app, with_subtitles(c.format_id));
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(files_in_out(), c.left);
        struct stat st {};
        ASSERT_EQ(::stat((out / "clip.ko.srt").c_str(), &st), 0);
        if (subtitles != 0) {
            EXPECT_EQ(st.st_ino, subtitles) << "the first job's subtitles stay";
        }
        subtitles = st.st_ino;
        EXPECT_TRUE(fs::is_empty(tools.dir / "tmp"));
    }
    // Subtitles the user changed are the user's own: the job keeps back its files.
    testing::write_file(out / "clip.ko.srt", "the user's own");
    auto r = download_video(app, with_subtitles("gif"));
    EXPECT_EQ(r ? "ok" : r.error(), already_there(out / "clip.ko.srt"));
    EXPECT_EQ(testing::read_file(out / "clip.ko.srt"), "the user's own");
}

// The saved files have the mode any new file of the user's gets in the folder, also when
// they are copied there from another file system.
TEST_F(RealDelivery, SavedFilesHaveTheFoldersUsualMode) {
    const testing::SmallTmpfs other("8m");
    if (!other.mounted()) GTEST_SKIP() << other.reason();
    const Umask mask(027);
    for (const fs::path& folder : {out / "same disk", other.path() / "other disk"}) {
        SCOPED_TRACE(folder);
        auto o = with_subtitles("mp4-480");
        o.output_dir = folder.string();
        auto r = download_video(app, o);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(mode_of(folder / "clip.mp4"), 0640);
        EXPECT_EQ(mode_of(folder / "clip.ko.srt"), 0640);
    }
}

// A cut that begins at or after the end: refused before anything is fetched when the page
// knows the length; otherwise what yt-dlp made is found out and nothing is delivered.
TEST_F(RealDelivery, CutsPastTheEnd) {
    const struct {
        const char* section;
        std::uint64_t duration;
        const char* answer;  // nullptr: "ok" with a file of `length` seconds
        double length;
    } cases[] = {
        {"0:05-0:06", 3,
         "구간 자르기의 시작 시각(0:05)이 영상 길이(00:00:03)보다 앞서야 합니다. 구간을 다시 지정해주세요.", 0},
        {"0:03-0:04", 3,
         "구간 자르기의 시작 시각(0:03)이 영상 길이(00:00:03)보다 앞서야 합니다. 구간을 다시 지정해주세요.", 0},
        {"0:05-0:06", 0, "재생 길이가 0초입니다", 0},
        {"0:02-0:05", 0, "재생 길이가 1.0초로, 요청한 3.0초와 다릅니다", 0},
        {"0:02-0:05", 3, nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " of " + std::to_string(c.duration));
        fs::remove_all(out);
        auto o = options("mp4-480");
        o.download_section = c.section;
        o.duration_seconds = c.duration;
        const int before = requests_for("/clip.mp4");
        auto r = download_video(app, o);
        if (c.answer == nullptr) {
            ASSERT_TRUE(r.ok()) << r.error();
            EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.mp4"});
            EXPECT_NEAR(length_of(out / "clip.mp4"), c.length, 0.2);
            continue;
        }
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(c.answer), std::string::npos) << r.error();
        if (c.duration > 0) {
            EXPECT_EQ(requests_for("/clip.mp4"), before) << "refused before the download";
        }
        EXPECT_TRUE(!fs::exists(out) || files_in_out().empty());
    }
}

// A Premiere MOV of a MOV and a GIF of a GIF: the result takes the source's name, and it
// alone is in the folder.
TEST_F(RealDelivery, ASourceAlreadyOfTheConvertedKind) {
    make_source("clip.mov",
                {"-t", "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    make_source("clip.gif", {"-t", "2", "-an"});
    const struct {
        const char* format_id;
        const char* file;
        const char* codec;
    } cases[] = {{"premiere-480", "clip.mov", "prores"}, {"gif", "clip.gif", "gif"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format_id);
        fs::remove_all(out);
        // A GIF's type is no video's, so the generic extractor would not take the link.
        describe(described_video("clip", c.file, fs::path(c.file).extension().string().substr(1)));
        auto r = download_video(app, options(c.format_id, c.file));
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(files_in_out(), std::vector<std::string>{c.file});
        EXPECT_EQ(codec_of(out / c.file, "v:0"), c.codec);
        EXPECT_NEAR(length_of(out / c.file), 2, 0.2);
        EXPECT_TRUE(fs::is_empty(tools.dir / "tmp"));
    }
}

// Titles and extensions that look like yt-dlp's partial files or the job's bookkeeping
// file: each is delivered under its own name, whole.
TEST_F(RealDelivery, NamesThatLookLikePartialFiles) {
    const struct {
        const char* title;
        const char* ext;
        const char* file;
    } cases[] = {
        {"clip.part-Frag1", "mp4", "clip.part-Frag1.mp4"},
        {"x.ytdl", "mp4", "x.ytdl.mp4"},
        {"orvelydl-fp.txt", "mp4", "orvelydl-fp.txt.mp4"},
        {"orvelydl-fp", "txt", "orvelydl-fp.txt"},
        {"clip", "part", "clip.part"},
        {"clip", "ytdl", "clip.ytdl"},
    };
    const std::string source = testing::read_file(served / "clip.mp4");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(out);
        describe(described_video(c.title, "clip.mp4", c.ext));
        auto r = download_video(app, options("mp4-480"));
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(files_in_out(), std::vector<std::string>{c.file});
        EXPECT_EQ(testing::read_file(out / c.file), source);
        EXPECT_TRUE(fs::is_empty(tools.dir / "tmp"));
    }
}

// A bind mount made read-only for the test, gone with it.
struct ReadOnlyFolder {
    fs::path dir;
    bool mounted = false;
    explicit ReadOnlyFolder(fs::path at) : dir(std::move(at)) {
        fs::create_directories(dir);
        mounted = ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted && ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            ::umount2(dir.c_str(), MNT_DETACH);
            mounted = false;
        }
    }
    ~ReadOnlyFolder() {
        if (mounted) ::umount2(dir.c_str(), MNT_DETACH);
    }
};

// A folder that refuses new files even to root is found out before anything is fetched,
// and the answer says it is read-only.
TEST_F(RealDelivery, AFolderThatTakesNoNewFile) {
    ReadOnlyFolder folder(out / "read-only");
    if (!folder.mounted) GTEST_SKIP() << "no read-only bind mount could be made (this needs root)";
    auto o = options("mp4-480");
    o.output_dir = folder.dir.string();
    auto r = download_video(app, o);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "저장 폴더가 읽기 전용입니다: " + folder.dir.string() + " (Read-only file system (os error 30))");
    EXPECT_EQ(requests_for("/clip.mp4"), 0) << "nothing was downloaded";
    EXPECT_TRUE(fs::is_empty(tools.dir / "tmp"));
}

// Cuts that yt-dlp makes without re-encoding begin at the keyframe before the start: in a
// container without an edit list the file plays from there, up to a keyframe interval
// (here 4 s) longer than asked. Such a cut is the asked one; a file longer by more than the
// interval is not.
TEST_F(RealDelivery, CutsOfASourceWithKeyframesFarApart) {
    make_source("gop.mkv", {"-t", "12", "-c:v", "libx264", "-preset", "ultrafast", "-g", "60", "-keyint_min", "60",
                            "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    describe(described_video("gop", "gop.mkv", "mkv"));
    const struct {
        const char* section;
        bool ok;
    } cases[] = {{"0:06-0:07", true}, {"0:05-0:06", true}, {"0:01-0:02", true}, {"0:04-0:05", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        fs::remove_all(out);
        auto o = options("mp4-480", "gop.mkv");
        o.download_section = c.section;
        auto r = download_video(app, o);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(files_in_out(), std::vector<std::string>{"gop.mkv"});
    }
    // The whole source for a cut of one second: longer than any keyframe interval allows.
    const fs::path wrong = tools.dir / "yt-dlp-whole";
    testing::write_file(wrong,
                        "#!/bin/sh\n# drops the cut\nfor a; do shift; [ \"$a\" = --download-sections ] && { skip=1; "
                        "continue; }; [ -n \"$skip\" ] && { skip=; continue; }; set -- \"$@\" \"$a\"; done\nexec " +
                            (bins / "yt-dlp").string() + ".described \"$@\"\n",
                        true);
    fs::rename(bins / "yt-dlp", bins / "yt-dlp.described");
    fs::copy_file(wrong, bins / "yt-dlp");
    fs::remove_all(out);
    auto o = options("mp4-480", "gop.mkv");
    o.download_section = "0:06-0:07";
    auto r = download_video(app, o);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("재생 길이가 12.0초로, 요청한 1.0초와 다릅니다"), std::string::npos) << r.error();
    EXPECT_TRUE(files_in_out().empty());
}

}  // namespace
}  // namespace orvel
