// The check of a finished file against what its job promised, with Debian's ffprobe on
// files made here with ffmpeg, and the folder messages.

#include "media/media_check.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "base/subprocess.hpp"
#include "base/text.hpp"
#include "media/fake_tools.hpp"
#include "media/folder_message.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const fs::path kFfprobe = "/usr/bin/ffprobe";

// gcc 12 warns of every member that a designated initializer leaves out.
MediaExpectation E(bool video, bool audio, std::optional<std::pair<int, int>> frame = std::nullopt,
                   std::optional<double> length = std::nullopt, double slack = 1.0) {
    return {video, audio, frame, length, slack, std::nullopt};
}

void ffmpeg(std::vector<std::string> args) {
    SpawnSpec spec;
    spec.program = "/usr/bin/ffmpeg";
    spec.args = {"-v", "error", "-y"};
    spec.args.insert(spec.args.end(), args.begin(), args.end());
    auto run = run_collect(spec);
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_EQ(run->status.code, 0) << run->err;
}

// The bytes of `whole` before the first packet of second `at` on: the header still states the
// whole length, and the data stops at `at`.
void cut_at(const fs::path& whole, double at, const fs::path& cut) {
    SpawnSpec spec;
    spec.program = kFfprobe;
    spec.args = {"-v", "error", "-show_entries", "packet=pts_time,pos", "-of", "json", whole.string()};
    auto run = run_collect(spec);
    ASSERT_TRUE(run.ok()) << run.error();
    const std::string bytes = testing::read_file(whole);
    std::size_t end = bytes.size();
    const auto doc = nlohmann::json::parse(run->out);
    for (const auto& p : doc["packets"]) {
        if (p.contains("pos") && std::stod(p.value("pts_time", "0")) >= at) {
            end = std::min<std::size_t>(end, std::stoul(p["pos"].get<std::string>()));
        }
    }
    ASSERT_LT(end, bytes.size());
    testing::write_file(cut, bytes.substr(0, end));
}

class MediaCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        const std::vector<std::string> picture = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=15"};
        const std::vector<std::string> tone = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100"};
        auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };
        ffmpeg(with(with(picture, tone), {"-t", "3", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                          "-c:a", "aac", (*dir / "both.mp4").string()}));
        ffmpeg(with(picture, {"-t", "2", "-c:v", "libx264", "-preset", "ultrafast", (*dir / "mute.mp4").string()}));
        // An MP3 with its cover picture, as yt-dlp's --embed-thumbnail makes it.
        ffmpeg(with(picture, {"-frames:v", "1", (*dir / "cover.png").string()}));
        ffmpeg(with(tone, {"-t", "2", (*dir / "plain.mp3").string()}));
        ffmpeg({"-i", (*dir / "plain.mp3").string(), "-i", (*dir / "cover.png").string(), "-map", "0", "-map", "1",
                "-c", "copy", "-disposition:v", "attached_pic", (*dir / "song.mp3").string()});
        // A cut that starts past the end: the container holds nothing to play.
        ffmpeg(
            {"-ss", "100", "-i", (*dir / "both.mp4").string(), "-t", "5", "-c", "copy", (*dir / "past.mp4").string()});
        ffmpeg(with(picture, {"-t", "1", "-vf", "scale=1080:1920", "-c:v", "libx264", "-preset", "ultrafast",
                              (*dir / "tall.mp4").string()}));
        testing::write_file(*dir / "text.mp4", "not a video at all\n");
        // Ten seconds with the index before the data, as sites serve them, and what a
        // transfer that ends at 30 % leaves of them: the header of the whole.
        ffmpeg(with(with(picture, tone),
                    {"-t", "10", "-c:v", "libx264", "-preset", "ultrafast", "-g", "15", "-pix_fmt", "yuv420p", "-c:a",
                     "aac", "-movflags", "+faststart", (*dir / "long.mp4").string()}));
        ffmpeg(with(tone, {"-t", "10", (*dir / "long.mp3").string()}));
        // Formats whose length is counted from the data or only estimated: whole, they
        // must pass, and a cut-off one then states no more than it holds.
        ffmpeg({"-i", (*dir / "long.mp4").string(), "-c", "copy", (*dir / "long.ts").string()});
        ffmpeg(with(tone, {"-t", "10", "-write_xing", "0", (*dir / "headerless.mp3").string()}));
        // One subtitle that stays on for twenty seconds after the picture and sound end.
        testing::write_file(*dir / "long.srt", "1\n00:00:01,000 --> 00:00:30,000\n안녕하세요\n\n");
        ffmpeg({"-i", (*dir / "long.mp4").string(), "-i", (*dir / "long.srt").string(), "-map", "0", "-map", "1", "-c",
                "copy", "-c:s", "mov_text", (*dir / "subtitled.mp4").string()});
        // Their demuxers read no packet after a seek past the end of a whole file.
        ffmpeg(with(tone, {"-t", "10", "-c:a", "libvorbis", (*dir / "long.ogg").string()}));
        ffmpeg(with(tone, {"-t", "10", (*dir / "long.wav").string()}));
        for (const char* name : {"long.mp4", "long.mp3", "headerless.mp3"}) {
            const std::string whole = testing::read_file(*dir / name);
            testing::write_file(*dir / ("cut-" + std::string(name)), whole.substr(0, whole.size() * 3 / 10));
        }
        // Keyframes at 0 and 5 s only: the read of the tail starts at the last one, which a cut
        // after it keeps.
        ffmpeg(with(with(picture, tone),
                    {"-t", "10", "-c:v", "libx264", "-preset", "ultrafast", "-g", "1000", "-force_key_frames", "0,5",
                     "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart", (*dir / "sparse.mp4").string()}));
        for (const char* name : {"sparse.mp4", "long.mp3"}) {
            for (const int at : {9, 7}) {
                cut_at(*dir / name, at, *dir / (std::to_string(at) + "s-" + name));
            }
        }
        testing::write_file(*dir / "-starts-like-an-option.mp4", testing::read_file(*dir / "both.mp4"));
    }
    static void TearDownTestSuite() { delete dir; }
    static fs::path file(const char* name) { return dir->path() / name; }
    static inline TempDir* dir = nullptr;
};

TEST_F(MediaCheck, WhatTheFilesHold) {
    struct Case {
        const char* name;
        bool video, audio;
        int width, height;
        double duration;
    } cases[] = {
        {"both.mp4", true, true, 160, 120, 3}, {"mute.mp4", true, false, 160, 120, 2},
        {"song.mp3", false, true, 0, 0, 2},  // the cover is no video
        {"past.mp4", true, true, 160, 120, 0}, {"tall.mp4", true, false, 1080, 1920, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto facts = probe_media(kFfprobe, file(c.name));
        ASSERT_TRUE(facts.ok()) << facts.error();
        EXPECT_EQ(facts->video, c.video);
        EXPECT_EQ(facts->audio, c.audio);
        EXPECT_EQ(facts->width, c.width);
        EXPECT_EQ(facts->height, c.height);
        EXPECT_NEAR(facts->duration, c.duration, 0.1);
    }
}

TEST_F(MediaCheck, AFileThatIsNoMediaOrNoFileIsRefusedWithReasons) {
    for (const char* name : {"text.mp4", "missing.mp4"}) {
        auto facts = probe_media(kFfprobe, file(name));
        ASSERT_FALSE(facts.ok()) << name;
        EXPECT_TRUE(facts.error().starts_with("파일을 읽을 수 없습니다 (ffprobe: ")) << facts.error();
    }
    // A name that begins like an option is still read as a file.
    EXPECT_EQ(check_media(kFfprobe, file("-starts-like-an-option.mp4"), E(true, true)), std::nullopt);
}

TEST_F(MediaCheck, PromisesKeptAndBroken) {
    struct Case {
        const char* name;
        MediaExpectation expected;
        std::optional<std::string> fault;
    } cases[] = {
        {"both.mp4", E(true, true), std::nullopt},
        {"mute.mp4", E(true, false), std::nullopt},
        {"mute.mp4", E(true, true), "소리 스트림이 없습니다"},
        {"song.mp3", E(false, true), std::nullopt},
        {"song.mp3", E(true, false), "영상 스트림이 없습니다"},
        {"past.mp4", E(true, false), "재생 길이가 0초입니다 (재생할 내용이 없습니다)"},
        {"tall.mp4", E(true, false, std::pair{1080, 1920}), std::nullopt},
        {"both.mp4", E(true, false, std::pair{1080, 1920}), "화면 크기가 160×120입니다 (1080×1920이어야 합니다)"},
        // Within a second of the span asked for, at either side.
        {"both.mp4", E(true, false, std::nullopt, 2.0), std::nullopt},
        {"both.mp4", E(true, false, std::nullopt, 4.0), std::nullopt},
        {"both.mp4", E(true, false, std::nullopt, 5.0), "재생 길이가 3.0초로, 요청한 5.0초와 다릅니다"},
        {"both.mp4", E(true, false, std::nullopt, 1.5), "재생 길이가 3.0초로, 요청한 1.5초와 다릅니다"},
        {"both.mp4", E(true, false, std::nullopt, 1.5, 2.0), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check_media(kFfprobe, file(c.name), c.expected), c.fault);
    }
}

// The header's length against where the data really ends, read from the last packets.
TEST_F(MediaCheck, DataThatStopsBeforeTheStatedEnd) {
    const struct {
        const char* name;
        const char* fault;  // nullptr: whole
    } cases[] = {
        {"long.mp4", nullptr},
        {"long.mp3", nullptr},
        {"long.ts", nullptr},  // its timestamps start at 1.4 s
        {"headerless.mp3", nullptr},
        {"cut-headerless.mp3", nullptr},  // its length is estimated from what is there
        {"subtitled.mp4", nullptr},
        {"long.ogg", nullptr},
        {"long.wav", nullptr},
        // The index points past the file's end: no packet at all.
        {"cut-long.mp4", "파일이 중간에 끊겨 있습니다 (재생 길이 10.0초 중 끝부분의 데이터가 없습니다)"},
        {"cut-long.mp3", "파일이 중간에 끊겨 있습니다 (재생 길이 10.0초 중 3."},
        // A second short of the stated ten is the last frame's length and the rounding of
        // the length; three are data that never came.
        {"9s-sparse.mp4", nullptr},
        {"9s-long.mp3", nullptr},
        {"7s-sparse.mp4", "파일이 중간에 끊겨 있습니다 (재생 길이 10.0초 중 7.0초 이후의 데이터가 없습니다)"},
        {"7s-long.mp3", "파일이 중간에 끊겨 있습니다 (재생 길이 10.0초 중 7.0초 이후의 데이터가 없습니다)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fault = check_media(kFfprobe, file(c.name), E(false, true));
        if (c.fault == nullptr) {
            EXPECT_EQ(fault, std::nullopt);
        } else {
            ASSERT_TRUE(fault.has_value());
            EXPECT_TRUE(fault->starts_with(c.fault)) << *fault;
        }
    }
    // Within two seconds, or a hundredth of a long one, of what the whole download lasts.
    MediaExpectation whole = E(true, true);
    for (const auto& [at_least, fault] : std::vector<std::pair<double, std::optional<std::string>>>{
             {5.0, std::nullopt},
             {5.5, "재생 길이가 3.0초로, 받은 영상의 길이 5.5초보다 짧습니다"},
             {1.0, std::nullopt}}) {
        whole.min_length = at_least;
        EXPECT_EQ(check_media(kFfprobe, file("both.mp4"), whole), fault) << at_least;
    }
    EXPECT_DOUBLE_EQ(min_length_slack(900), 9);
}

// An ffprobe that never answers is stopped at its limit, with its process group.
TEST(MediaCheckLimit, AnFfprobeThatHangsIsStopped) {
    testing::FakeTools tools;
    tools.install("ffprobe");
    tools.script("ffprobe", "hold", "");
    const auto started = std::chrono::steady_clock::now();
    auto facts = probe_media(tools.bins() / "ffprobe", tools.dir / "any.mp4", std::chrono::milliseconds(300));
    ASSERT_FALSE(facts.ok());
    EXPECT_EQ(facts.error(), "ffprobe가 0초 안에 파일을 읽지 못했습니다");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(FolderMessage, SaysWhichFolderWhereAndWhy) {
    struct Case {
        FolderRole role;
        int error_number;
        const char* start;
    } cases[] = {
        {FolderRole::save, ENOTDIR, "저장 폴더로 지정한 경로가 폴더가 아닙니다: "},
        {FolderRole::save, EACCES, "저장 폴더에 파일을 쓸 권한이 없습니다: "},
        {FolderRole::temp, EACCES, "임시 폴더에 파일을 쓸 권한이 없습니다: "},
        {FolderRole::save, EEXIST, "저장 폴더 경로에 폴더가 아닌 항목(깨진 링크 등)이 있습니다: "},
        {FolderRole::save, ENAMETOOLONG, "저장 폴더 경로의 이름이 너무 깁니다: "},
        {FolderRole::save, EROFS, "저장 폴더가 읽기 전용입니다: "},
        {FolderRole::temp, ENOSPC, "임시 폴더에 남은 공간이 없습니다: "},
        {FolderRole::save, EDQUOT, "저장 폴더에 남은 공간이 없습니다: "},
        {FolderRole::save, ENOENT, "저장 폴더를 찾을 수 없습니다: "},
        {FolderRole::save, ELOOP, "저장 폴더 경로의 링크가 끝없이 이어집니다: "},
        {FolderRole::temp, EIO, "임시 폴더를 쓸 수 없습니다: "},
    };
    for (const auto& c : cases) {
        const std::string text = folder_error_text(c.role, "/home/u/받은 영상", c.error_number);
        EXPECT_EQ(text, std::string(c.start) + "/home/u/받은 영상 (" + text::os_error(c.error_number) + ")");
    }
}

TEST(FolderMessage, AFullDiskInTheToolsWords) {
    EXPECT_TRUE(says_disk_full("\n\nERROR: unable to write data: [Errno 28] No space left on device"));
    EXPECT_TRUE(says_disk_full("out.mp4: No space left on device"));
    EXPECT_FALSE(says_disk_full("ERROR: [Errno 13] Permission denied"));
    EXPECT_TRUE(temp_full_text("/tmp").starts_with("임시 폴더에 남은 공간이 없어"));
    EXPECT_NE(temp_full_text("/tmp").find(": /tmp (No space left on device (os error 28))"), std::string::npos);
}

}  // namespace
}  // namespace orvel
