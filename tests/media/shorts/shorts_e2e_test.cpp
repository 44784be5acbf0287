// The shorts job end to end with Debian's yt-dlp, ffmpeg and ffprobe against a loopback
// server that serves a 60-second 1280x720 video made here, once through the even split
// and once through a heatmap (handed in by a wrapper, since this yt-dlp has none).

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "base/subprocess.hpp"
#include "media/folder_message.hpp"
#include "media/shorts/generate_shorts.hpp"
#include "media/shorts/sanitize_filename.hpp"
#include "support/described_format.hpp"
#include "support/small_tmpfs.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvel::testing::TempDir;
using orvel::testing::write_file;

bool have(const char* tool) { return fs::exists(fs::path("/usr/bin") / tool); }

// A 60 s video whose sound lasts `sound_seconds`.
Status make_video(const fs::path& file, const std::string& size = "1280x720", int sound_seconds = 60) {
    SpawnSpec spec;
    spec.program = "/usr/bin/ffmpeg";
    spec.in = Stdio::null;
    // Two frames a second keep the encodes quick; the length and size are what the job sees.
    spec.args = {"-nostdin", "-v",      "error",   "-y",
                 "-f",       "lavfi",   "-i",      "testsrc2=size=" + size + ":rate=2:duration=60",
                 "-f",       "lavfi",   "-i",      "sine=frequency=440:duration=" + std::to_string(sound_seconds),
                 "-c:v",     "libx264", "-preset", "ultrafast",
                 "-crf",     "40",      "-c:a",    "aac",
                 "-b:a",     "32k"};
    // A shorter sound must not shorten the picture.
    if (sound_seconds >= 60) spec.args.push_back("-shortest");
    spec.args.insert(spec.args.end(), {"-movflags", "+faststart", file.string()});
    auto run = run_collect(spec);
    if (!run) return std::move(run).take_error();
    if (!run->status.success()) return err(run->err);
    return {};
}

json probe_clip(const fs::path& clip) {
    SpawnSpec spec;
    spec.program = "/usr/bin/ffprobe";
    spec.in = Stdio::null;
    spec.args = {"-v",
                 "error",
                 "-show_entries",
                 "stream=codec_type,codec_name,width,height,sample_aspect_ratio:format=duration",
                 "-of",
                 "json",
                 clip.string()};
    auto run = run_collect(spec);
    if (!run || !run->status.success()) return json();
    return json::parse(run->out, nullptr, false);
}

class ShortsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"yt-dlp", "ffmpeg", "ffprobe"}) {
            if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        ASSERT_TRUE(make_video(site / "v.mp4"));
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
        // yt-dlp's generic extractor takes the length from the page's JSON-LD description.
        write_file(site / "watch.html",
                   "<!DOCTYPE html><html><head><title>Loopback</title><script type=\"application/ld+json\">"
                   "{\"@context\":\"https://schema.org\",\"@type\":\"VideoObject\",\"name\":\"Loopback: clip\","
                   "\"duration\":\"PT1M0S\",\"uploadDate\":\"2024-01-01\",\"contentUrl\":\"" +
                       base + "v.mp4\"}</script></head><body></body></html>");
        server.set_mount_point("/", site.path().string());
        serving = std::thread([this] { server.listen_after_bind(); });
        url = base + "watch.html";

        fs::create_directories(bin());
        for (const char* tool : {"ffmpeg", "ffprobe"}) fs::create_symlink(fs::path("/usr/bin") / tool, bin() / tool);
        app.data_dir = data.path();
        app.temp_dir = tmp.path();
        app.on_emit = [this](std::string_view, const std::string& payload) {
            std::lock_guard hold(lock);
            messages.push_back(json::parse(payload)["message"]);
        };
    }
    void TearDown() override {
        server.stop();
        if (serving.joinable()) serving.join();
    }

    fs::path bin() const { return data / "binaries"; }
    std::string served(const std::string& name) const { return url.substr(0, url.rfind('/') + 1) + name; }
    // The site's description that the described yt-dlp hands the real one.
    void describe(const json& fields) const {
        json doc = {{"id", "v"}, {"ext", "mp4"}, {"extractor", "generic"}, {"extractor_key", "Generic"}};
        doc.update(fields);
        write_file(bin() / "description.json", doc.dump() + "\n");
    }

    void expect_clips(const std::string& title, std::size_t count, double seconds = 15) {
        for (std::size_t i = 1; i <= count; ++i) {
            const fs::path clip = out / (title + " - Short " + std::to_string(i) + ".mp4");
            SCOPED_TRACE(clip.string());
            EXPECT_LE(clip.filename().string().size(), 255U);
            const json info = probe_clip(clip);
            ASSERT_TRUE(info.is_object());
            std::map<std::string, json> streams;
            for (const auto& s : info["streams"]) streams[s["codec_type"]] = s;
            ASSERT_TRUE(streams.count("video") && streams.count("audio"));
            EXPECT_EQ(streams["video"]["codec_name"], "h264");
            EXPECT_EQ(streams["video"]["width"], 1080);
            EXPECT_EQ(streams["video"]["height"], 1920);
            EXPECT_EQ(streams["video"]["sample_aspect_ratio"], "1:1");  // square pixels
            EXPECT_EQ(streams["audio"]["codec_name"], "aac");
            EXPECT_NEAR(std::stod(info["format"]["duration"].get<std::string>()), seconds, 0.5);
        }
        EXPECT_FALSE(fs::exists(out / (title + " - Short " + std::to_string(count + 1) + ".mp4")));
        EXPECT_TRUE(fs::is_empty(tmp.path()));  // the source is gone
    }

    bool reported(const std::string& message) {
        std::lock_guard hold(lock);
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }

    TempDir site, data, tmp, out;
    std::mutex lock;
    std::vector<std::string> messages;
    httplib::Server server;
    std::thread serving;
    int port = 0;
    std::string url;
    AppHandle app;
};

TEST_F(ShortsEndToEnd, EvenSplitCentreCrop) {
    fs::create_symlink("/usr/bin/yt-dlp", bin() / "yt-dlp");
    const ShortsOptions opts{url, out.path().string(), 3, 15, "center", ""};
    const auto result = generate_shorts(app, opts);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, "3개 생성");
    expect_clips("Loopback_ clip", 3);
}

TEST_F(ShortsEndToEnd, HeatmapBlurredBackground) {
    // Answers the probe with a description carrying a heatmap; the download is the real one.
    write_file(bin() / "description.json",
               R"({"title":"Heat","duration":60,"heatmap":[)"
               R"({"start_time":8,"end_time":12,"value":0.9},{"start_time":28,"end_time":32,"value":0.7},)"
               R"({"start_time":48,"end_time":52,"value":0.8},{"start_time":50,"end_time":54,"value":1.0}]})"
               "\n");
    write_file(bin() / "yt-dlp",
               "#!/bin/sh\n"
               "if [ \"$1\" = -j ]; then cat \"$(dirname \"$0\")/description.json\"; exit 0; fi\n"
               "exec /usr/bin/yt-dlp \"$@\"\n",
               true);
    const ShortsOptions opts{url, out.path().string(), 3, 15, "blur", ""};
    const auto result = generate_shorts(app, opts);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, "3개 생성");
    expect_clips("Heat", 3);
}

// The clips' folder is made, parents and all, before the source download; one that
// cannot be made fails before any download starts.
TEST_F(ShortsEndToEnd, OutputFolderMadeBeforeTheSourceDownload) {
    // Notes each call's first argument ("-j" for the probe) and hands it to the real yt-dlp.
    write_file(bin() / "yt-dlp",
               "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/calls\"\nexec /usr/bin/yt-dlp \"$@\"\n", true);
    write_file(out / "a file", "not a folder");
    auto failed = generate_shorts(app, {url, (out / "a file" / "shorts").string(), 1, 5, "center", ""});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), folder_error_text(FolderRole::save, out / "a file" / "shorts", ENOTDIR));
    EXPECT_EQ(orvel::testing::read_file(bin() / "calls"), "-j\n");  // the probe only
    EXPECT_TRUE(fs::is_empty(tmp.path()));

    const fs::path nested = out / "new" / "deeper";
    const auto made = generate_shorts(app, {url, nested.string(), 1, 5, "center", ""});
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(*made, "1개 생성");
    const json clip = probe_clip(nested / "Loopback_ clip - Short 1.mp4");
    ASSERT_TRUE(clip.is_object());
    EXPECT_EQ(clip["streams"][0]["height"], 1920);
}

// yt-dlp dies with a Python traceback when it cannot read a browser's cookies: the job
// fails with the exception's line alone.
TEST_F(ShortsEndToEnd, TracebackGivesTheExceptionLine) {
    fs::create_symlink("/usr/bin/yt-dlp", bin() / "yt-dlp");
    orvel::testing::ScopedEnv home("HOME", data.path().string());  // no browser profile in it
    const auto result = generate_shorts(app, {url, out.path().string(), 1, 5, "center", "chrome"});
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("FileNotFoundError: could not find chrome cookies database"))
        << result.error();
    EXPECT_EQ(result.error().find('\n'), std::string::npos) << result.error();
    EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST_F(ShortsEndToEnd, UnknownLengthCutFromTheMeasuredSource) {
    // The plain file gives yt-dlp's generic extractor no duration.
    fs::create_symlink("/usr/bin/yt-dlp", bin() / "yt-dlp");
    const ShortsOptions opts{url.substr(0, url.rfind('/') + 1) + "v.mp4", out.path().string(), 2, 5, "center", ""};
    const auto result = generate_shorts(app, opts);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, "2개 생성");
    EXPECT_TRUE(reported("원본 720p 다운로드 (영상 길이 정보 없음)"));
    EXPECT_TRUE(reported("쇼츠 1/2 변환 중 (00:00:17~00:00:22)"));  // 60 s measured: (17.5, 22.5)
    EXPECT_TRUE(reported("쇼츠 2/2 변환 중 (00:00:37~00:00:42)"));
    expect_clips("v", 2, 5);
}

// A video whose sound stops at 20 s of its 60: the clip over the end of the sound keeps its
// sound, the clip from the silent stretch has none to keep, and both are made.
TEST_F(ShortsEndToEnd, SoundEndsBeforeThePicture) {
    const Status made = make_video(site / "quiet.mp4", "640x360", 20);
    ASSERT_TRUE(made) << made.error();
    fs::create_symlink("/usr/bin/yt-dlp", bin() / "yt-dlp");
    const auto result = generate_shorts(app, {served("quiet.mp4"), out.path().string(), 2, 5, "center", ""});
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, "2개 생성");
    EXPECT_TRUE(reported("쇼츠 1/2 변환 중 (00:00:17~00:00:22)"));  // (17.5, 22.5): sound to 20 s
    const auto kinds = [&](int i) {
        std::set<std::string> found;
        const json info = probe_clip(out / ("quiet - Short " + std::to_string(i) + ".mp4"));
        for (const auto& s : info.value("streams", json::array())) found.insert(s.value("codec_type", ""));
        return found;
    };
    EXPECT_EQ(kinds(1), (std::set<std::string>{"audio", "video"}));
    EXPECT_EQ(kinds(2).count("video"), 1U);
}

TEST_F(ShortsEndToEnd, LongKoreanTitleFitsTheClipNames) {
    std::string title;
    for (int i = 0; i < 12; ++i) title += "한국어로 된 아주 긴 제목: 정말|";  // 516 bytes
    describe({{"title", title}, {"duration", 60}, {"url", served("v.mp4")}});
    fs::create_symlink(ORVEL_FIXTURES "/described/yt-dlp", bin() / "yt-dlp");
    const ShortsOptions opts{url, out.path().string(), 2, 5, "center", ""};
    const auto result = generate_shorts(app, opts);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, "2개 생성");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out.path())) names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 2U);
    const std::string kept = names[0].substr(0, names[0].rfind(" - Short "));
    EXPECT_TRUE(sanitize_filename(title).starts_with(kept));
    // " - Short 2.mp4" leaves 241 bytes; the cut falls inside "긴" after "아주 ", whose space goes too.
    EXPECT_EQ(kept.size(), 238U);
    expect_clips(kept, 2, 5);
}

// A source taller than 9:16, as a phone's screen recording is: the centre crop takes the
// height down to 9:16 instead of asking for a picture wider than the frame.
TEST_F(ShortsEndToEnd, CentreCropOfASourceTallerThanNineBySixteen) {
    ASSERT_TRUE(make_video(site / "tall.mp4", "720x1440"));
    fs::create_symlink("/usr/bin/yt-dlp", bin() / "yt-dlp");
    const ShortsOptions opts{url.substr(0, url.rfind('/') + 1) + "tall.mp4", out.path().string(), 2, 5, "center", ""};
    const auto result = generate_shorts(app, opts);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, "2개 생성");
    expect_clips("tall", 2, 5);
}

// No clip name holds a control character or begins with a point, which would hide it.
TEST_F(ShortsEndToEnd, TitlesWithControlCharactersAndLeadingPoints) {
    fs::create_symlink(ORVEL_FIXTURES "/described/yt-dlp", bin() / "yt-dlp");
    const std::pair<std::string, std::string> cases[] = {
        {"line one\nline two\ttabbed", "line one_line two_tabbed"},
        {"...and then", "and then"},
        {"C1\u0085controls\u009b", "C1_controls_"},
    };
    for (const auto& [title, name] : cases) {
        SCOPED_TRACE(name);
        describe({{"title", title}, {"duration", 60}, {"url", served("v.mp4")}});
        const auto result = generate_shorts(app, {url, out.path().string(), 1, 5, "center", ""});
        ASSERT_TRUE(result) << result.error();
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out.path())) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{name + " - Short 1.mp4"});
        expect_clips(name, 1, 5);
        fs::remove(out.path() / (name + " - Short 1.mp4"));
    }
}

// A site's description promising 240 seconds of a 20-second file: the clips are cut from
// what the file holds, each checked, and the count is the clips made.
TEST_F(ShortsEndToEnd, SourceShorterThanItsDescription) {
    write_file(site / "short.mp4", "");
    SpawnSpec spec;
    spec.program = "/usr/bin/ffmpeg";
    spec.in = Stdio::null;
    spec.args = {"-nostdin",
                 "-v",
                 "error",
                 "-y",
                 "-i",
                 (site / "v.mp4").string(),
                 "-t",
                 "20",
                 "-c",
                 "copy",
                 (site / "short.mp4").string()};
    ASSERT_TRUE(run_collect(spec));
    describe({{"title", "Short"},
              {"duration", 240},
              {"url", served("short.mp4")},
              {"heatmap", json::array({json{{"start_time", 8}, {"end_time", 12}, {"value", 1.0}},
                                       json{{"start_time", 100}, {"end_time", 104}, {"value", 0.9}},
                                       json{{"start_time", 200}, {"end_time", 204}, {"value", 0.8}}})}});
    fs::create_symlink(ORVEL_FIXTURES "/described/yt-dlp", bin() / "yt-dlp");
    const auto result = generate_shorts(app, {url, out.path().string(), 3, 15, "center", ""});
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, "1개 생성");  // (2.5, 17.5); the two past the end are gone
    EXPECT_TRUE(reported("✨ 쇼츠 1개 생성 완료!"));
    expect_clips("Short", 1);
}

// A source download that fills the temporary folder: the job names it, and leaves nothing
// of the partial file behind.
TEST_F(ShortsEndToEnd, FullTemporaryFolder) {
    const orvel::testing::SmallTmpfs disk("4m");
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    disk.fill_leaving(16 * 1024);
    std::vector<std::string> before;
    for (const auto& e : fs::directory_iterator(disk.path())) before.push_back(e.path().filename().string());
    fs::create_symlink("/usr/bin/yt-dlp", bin() / "yt-dlp");
    app.temp_dir = disk.path();
    const auto result = generate_shorts(app, {url, out.path().string(), 1, 5, "center", ""});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), temp_full_text(disk.path()));
    std::vector<std::string> after;
    for (const auto& e : fs::directory_iterator(disk.path())) after.push_back(e.path().filename().string());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fs::is_empty(out.path()));
}

// The temporary folder has room for the source's download but not for what comes after it:
// the merge of its two formats, which says only "Conversion failed!", or the clips. Each
// answers that the temporary folder is full and leaves it as it was.
TEST_F(ShortsEndToEnd, TemporaryFolderFullAfterTheDownload) {
    const orvel::testing::SmallTmpfs disk("4m");
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const auto split = [&](const char* name, const char* keep) {
        SpawnSpec spec;
        spec.program = "/usr/bin/ffmpeg";
        spec.in = Stdio::null;
        spec.args = {"-nostdin", "-v", "error", "-y", "-i", (site / "v.mp4").string(), keep, "-c", "copy",
                     (site / name).string()};
        auto run = run_collect(spec);
        ASSERT_TRUE(run && run->status.success());
    };
    split("vo.mp4", "-an");
    split("ao.m4a", "-vn");
    const auto size = [&](const char* name) { return fs::file_size(site / name); };
    const struct {
        const char* what;
        json fields;
        std::uintmax_t room;  // what the download itself takes, and a little more
    } cases[] = {
        {"merge",
         {{"formats", json::array({orvel::testing::described_format("v", served("vo.mp4"), "mp4", 1280, 720),
                                   orvel::testing::described_format("a", served("ao.m4a"), "m4a")})}},
         size("vo.mp4") + size("ao.m4a") + (32 << 10)},
        {"clips", {{"url", served("v.mp4")}}, size("v.mp4") + (16 << 10)},
    };
    fs::create_symlink(ORVEL_FIXTURES "/described/yt-dlp", bin() / "yt-dlp");
    app.temp_dir = disk.path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(disk.path() / "filler");
        disk.fill_leaving(c.room);
        json fields = {{"title", "Full"}, {"duration", 60}};
        fields.update(c.fields);
        describe(fields);
        const auto result = generate_shorts(app, {url, out.path().string(), 2, 5, "center", ""});
        EXPECT_EQ(result ? *result : result.error(), temp_full_text(disk.path()));
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(disk.path())) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"filler"});
        EXPECT_TRUE(fs::is_empty(out.path()));
    }
}

// Clips into a folder that is full: the clips are made beside the source and only then put
// into the folder, so the job names the full folder and leaves nothing there, not even a
// clip half-written; the source goes with the job's folder.
TEST_F(ShortsEndToEnd, FullFolder) {
    const orvel::testing::SmallTmpfs disk("4m");
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const fs::path folder = disk.path() / "shorts";
    fs::create_directories(folder);
    disk.fill_leaving(16 * 1024);
    fs::create_symlink("/usr/bin/yt-dlp", bin() / "yt-dlp");
    const auto result = generate_shorts(app, {url, folder.string(), 3, 5, "center", ""});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "쇼츠 파일을 저장 폴더로 옮기지 못해 저장 폴더는 받기 전 그대로입니다. " +
                                  folder_error_text(FolderRole::save, folder, ENOSPC));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

}  // namespace
}  // namespace orvel
