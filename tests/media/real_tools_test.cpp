// End to end with Debian's yt-dlp, ffmpeg and ffprobe, downloading media made here with
// ffmpeg from a loopback server that honours byte ranges.

#include "media/real_tools.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/subprocess.hpp"
#include "media/current_job.hpp"
#include "media/download/convert.hpp"
#include "media/download/download_video.hpp"
#include "media/fake_tools.hpp"
#include "media/probe/get_video_info.hpp"
#include "support/small_tmpfs.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;
using testing::run_tool;

TEST_F(RealTools, ProbesAServedMp4) {
    auto info = get_video_info(app, url("clip.mp4"));
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_EQ(info->title, "clip");
    EXPECT_FALSE(info->is_live);
    auto missing = get_video_info(app, url("missing.mp4"));
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("404"), std::string::npos) << missing.error();
}

TEST_F(RealTools, Mp4ThroughTheHeadlessRunner) {
    SpawnSpec spec;
    spec.program = ORVEL_INVOKE;
    auto opts = options("mp4-720");
    opts.rate_limit = "0.5";  // slow enough for a few progress lines
    spec.args = {"--data-dir", tools.dir.path().string(), "download_video",
                 json{{"opts",
                       {{"url", opts.url},
                        {"format_id", opts.format_id},
                        {"output_dir", opts.output_dir},
                        {"rate_limit", opts.rate_limit}}}}
                     .dump()};
    auto run = run_collect(spec);
    ASSERT_TRUE(run.ok());
    std::vector<json> lines;
    std::istringstream in(run->out);
    for (std::string l; std::getline(in, l);) lines.push_back(json::parse(l));
    ASSERT_FALSE(lines.empty()) << run->err;
    EXPECT_EQ(lines.back(), json({{"ok", "ok"}})) << run->out;
    int progress = 0;
    for (const auto& l : lines) {
        if (l.contains("payload") && l["payload"]["status"] == "downloading" &&
            !l["payload"]["speed"].get<std::string>().empty())
            ++progress;
    }
    EXPECT_GT(progress, 0) << run->out;
    EXPECT_EQ(lines[lines.size() - 2]["payload"]["status"], "finished");
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.mp4"});
    EXPECT_EQ(codec_of(out / "clip.mp4", "v:0"), "h264");
}

TEST_F(RealTools, Mp3) {
    auto r = download_video(app, options("mp3"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.mp3"});
    EXPECT_EQ(codec_of(out / "clip.mp3", "a:0"), "mp3");
}

TEST_F(RealTools, GifNextToTheSourceWhichIsDeleted) {
    auto o = options("gif");
    o.gif_fps = 5;
    o.gif_width = 120;
    auto r = download_video(app, o);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.gif"});
    EXPECT_EQ(testing::read_file(out / "clip.gif").substr(0, 6), "GIF89a");
}

// yt-dlp takes a cut that ends before it starts, or starts past the end, and writes a file
// without streams; the job refuses both before anything runs. A cut inside the video works.
TEST_F(RealTools, CutsThatGiveNoVideo) {
    const struct {
        const char* format_id;
        const char* section;
        const char* refusal;
    } cases[] = {
        {"mp4-720", "00:00:02-00:00:01",
         "구간 자르기의 끝 시각(00:00:01)이 시작 시각(00:00:02)보다 뒤여야 합니다. 구간을 다시 지정해주세요."},
        {"gif", "00:00:02-00:00:01",
         "구간 자르기의 끝 시각(00:00:01)이 시작 시각(00:00:02)보다 뒤여야 합니다. 구간을 다시 지정해주세요."},
        {"mp4-720", "00:05:00-00:05:10",
         "구간 자르기의 시작 시각(00:05:00)이 영상 길이(00:00:03)보다 앞서야 합니다. 구간을 다시 지정해주세요."},
        {"mp4-720", "1:00-",
         "구간 자르기는 \"시작-끝\" 형식으로 지정해주세요 (예: 00:01:00-00:02:30, 끝까지는 00:01:00-inf): 1:00-"},
        {"mp4-720", "00:00:01-00:00:02", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format_id) + " " + c.section);
        fs::remove_all(out);
        fs::create_directories(out);
        auto o = options(c.format_id);
        o.download_section = c.section;
        o.duration_seconds = 3;
        auto r = download_video(app, o);
        if (c.refusal) {
            ASSERT_FALSE(r.ok()) << files_in_out().size() << " files";
            EXPECT_EQ(r.error(), c.refusal);
            EXPECT_TRUE(files_in_out().empty());
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.mp4"});
        EXPECT_EQ(codec_of(out / "clip.mp4", "v:0"), "h264");
    }
}

TEST_F(RealTools, PremiereProres) {
    auto r = download_video(app, options("premiere-720"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.mov"});
    EXPECT_EQ(codec_of(out / "clip.mov", "v:0"), "prores");
    EXPECT_EQ(codec_of(out / "clip.mov", "a:0"), "pcm_s16le");
    bool percent_seen = false;
    for (const auto& [name, payload] : tools.events) {
        const auto e = json::parse(payload);
        const std::string message = e["message"];
        percent_seen = percent_seen || (message.starts_with("Premiere용 ProRes 변환 중 · ") && message.ends_with("%"));
    }
    EXPECT_TRUE(percent_seen);  // ffprobe gave the duration
}

// A GIF or MOV into a folder that fills up: the failure names the cause ffmpeg gives, what
// ffmpeg wrote goes, the downloaded file stays. A run that never opened its output leaves
// an earlier GIF of that name alone.
TEST_F(RealTools, ConversionsIntoAFullFolder) {
    testing::write_file(out / "gone.gif", "an earlier GIF");
    auto missing = convert_to_gif(app, (out / "gone.mp4").string(), bins / "ffmpeg", 5, 80);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "GIF 변환 실패: " + (out / "gone.mp4").string() + ": No such file or directory");
    EXPECT_EQ(testing::read_file(out / "gone.gif"), "an earlier GIF");

    const testing::SmallTmpfs disk("2m");
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const fs::path folder = disk.path() / "out";
    fs::create_directories(folder);
    fs::copy_file(served / "clip.mp4", folder / "clip.mp4");
    const std::string downloaded = testing::read_file(folder / "clip.mp4");
    disk.fill_leaving(16 * 1024);
    const std::string input = (folder / "clip.mp4").string();
    const struct {
        const char* what;
        std::function<Status()> convert;
        std::string failed;
    } cases[] = {
        {"gif", [&] { return convert_to_gif(app, input, bins / "ffmpeg", 15, 480); }, "GIF 변환 실패: "},
        {"prores", [&] { return convert_to_prores(app, input, bins / "ffmpeg", 3); },
         "ProRes 변환 실패 (원본 파일은 그대로 남아 있음): "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto converted = c.convert();
        ASSERT_FALSE(converted.ok());
        EXPECT_TRUE(converted.error().starts_with(c.failed)) << converted.error();
        EXPECT_TRUE(converted.error().ends_with(": No space left on device")) << converted.error();
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"clip.mp4"});
        EXPECT_EQ(testing::read_file(folder / "clip.mp4"), downloaded);
    }
}

TEST_F(RealTools, CancelHalfWay) {
    testing::write_file(out / "slow.webm", "an earlier, finished download of the same video");
    testing::write_file(out / "other.mp4.part", "an earlier, quit download of another video");
    auto o = options("mp4-best", "slow.mp4");
    o.rate_limit = "100K";
    Result<std::string> result = std::string();
    std::thread job([&] { result = download_video(app, o); });
    // Another program downloading into the same folder meanwhile.
    std::atomic<bool> browsing{true};
    std::thread browser([&] {
        for (int i = 0; browsing; ++i) {
            std::ofstream(out / "browser.zip.part", std::ios::app) << "chunk " << i << "\n";
            std::this_thread::sleep_for(20ms);
        }
    });
    auto downloading = [&] {
        std::lock_guard hold(tools.events_lock);
        return !tools.events.empty() && !job_folder().empty() && fs::exists(job_folder() / "work" / "slow.mp4.part");
    };
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!downloading() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(downloading());
    // While it runs, nothing of the job's is in the user's folder.
    EXPECT_EQ(files_in_out(), (std::vector<std::string>{"browser.zip.part", "other.mp4.part", "slow.webm"}));
    const auto pid = current_pid();
    ASSERT_TRUE(pid.has_value());
    auto cancelled = cancel_download();
    job.join();
    browsing = false;
    browser.join();
    ASSERT_TRUE(cancelled.ok()) << cancelled.error();
    EXPECT_TRUE(*cancelled);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(current_pid(), std::nullopt);
    EXPECT_NE(::kill(-static_cast<pid_t>(*pid), 0), 0);  // no process of the group remains
    EXPECT_TRUE(fs::is_empty(tools.dir / "tmp"));        // the job's folder is gone
    // Everything in the user's folder stays, the other program's growing file included.
    EXPECT_EQ(files_in_out(), (std::vector<std::string>{"browser.zip.part", "other.mp4.part", "slow.webm"}));
    EXPECT_GT(fs::file_size(out / "browser.zip.part"), 0u);
}

// A second download into a folder that already holds a file of that name: no kind may
// replace, convert or delete it, and the answer says what was and was not saved.
TEST_F(RealTools, EarlierFileOfTheSameName) {
    ASSERT_TRUE(download_video(app, options("mp4-480")).ok());
    const std::string earlier_bytes = testing::read_file(out / "clip.mp4");
    const auto inode = [&] {
        struct stat st {};
        return ::stat((out / "clip.mp4").c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto earlier_inode = inode();
    // Another video that happens to carry the same title.
    fs::create_directories(served / "other");
    auto cut = run_tool("/usr/bin/ffmpeg", {"-v", "error", "-i", (served / "clip.mp4").string(), "-t", "1", "-c",
                                            "copy", (served / "other" / "clip.mp4").string()});
    ASSERT_EQ(cut.status.code, 0) << cut.err;

    const struct {
        const char* format_id;
        const char* name;
        std::string error;  // empty: succeeds
        std::vector<std::string> left;
    } cases[] = {
        {"mp4-1080", "clip.mp4", already_there(out / "clip.mp4"), {"clip.mp4"}},
        {"mp4-480", "other/clip.mp4", already_there(out / "clip.mp4"), {"clip.mp4"}},
        // yt-dlp used to extract the audio from the earlier MP4 and then delete it.
        {"mp3", "other/clip.mp4", "", {"clip.mp3", "clip.mp4"}},
        {"premiere-1080", "other/clip.mp4", "", {"clip.mov", "clip.mp3", "clip.mp4"}},
        {"gif", "clip.mp4", "", {"clip.gif", "clip.mov", "clip.mp3", "clip.mp4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format_id) + " " + c.name);
        auto r = download_video(app, options(c.format_id, c.name));
        EXPECT_EQ(r ? "" : r.error(), c.error);
        EXPECT_EQ(files_in_out(), c.left);
        EXPECT_EQ(testing::read_file(out / "clip.mp4"), earlier_bytes);
        EXPECT_EQ(inode(), earlier_inode);
    }
    EXPECT_EQ(codec_of(out / "clip.mov", "v:0"), "prores");
    EXPECT_EQ(testing::read_file(out / "clip.gif").substr(0, 6), "GIF89a");
}

// An MP3 after an MP3 of the same title: the earlier one stays and the job says that it
// did not save its own, which a retry saves once the name is free.
TEST_F(RealTools, Mp3AfterAnMp3OfTheSameName) {
    ASSERT_TRUE(download_video(app, options("mp3")).ok());
    testing::write_file(out / "clip.mp3", "the user's own clip.mp3");
    auto r = download_video(app, options("mp3"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), already_there(out / "clip.mp3"));
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.mp3"});
    EXPECT_EQ(testing::read_file(out / "clip.mp3"), "the user's own clip.mp3");
    fs::rename(out / "clip.mp3", tools.dir / "moved away.mp3");
    r = download_video(app, options("mp3"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(files_in_out(), std::vector<std::string>{"clip.mp3"});
    EXPECT_EQ(codec_of(out / "clip.mp3", "a:0"), "mp3");
    EXPECT_TRUE(fs::is_empty(tools.dir / "tmp"));
}

// The MP3 kind keeps yt-dlp from deleting the extraction's source, and the job removes
// what the run made: the MP3 alone stays, also where yt-dlp set a file aside under a name
// of its own.
TEST_F(RealTools, Mp3LeavesOnlyTheMp3) {
    auto aac = run_tool("/usr/bin/ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
                                            "-t", "2", "-c:a", "aac", "-f", "adts", (served / "tone.mp3").string()});
    ASSERT_EQ(aac.status.code, 0) << aac.err;
    // The description of the served clip with a sponsor segment in its middle second.
    auto probed = run_tool("/usr/bin/yt-dlp", {"-j", url("clip.mp4")});
    ASSERT_EQ(probed.status.code, 0) << probed.err;
    json description = json::parse(probed.out.substr(0, probed.out.find('\n')));
    description["sponsorblock_chapters"] = json::array({{{"start_time", 1.0},
                                                         {"end_time", 2.0},
                                                         {"category", "sponsor"},
                                                         {"title", "Sponsor"},
                                                         {"type", "skip"},
                                                         {"_categories", {{"sponsor", 1.0, 2.0, "Sponsor"}}}}});
    const fs::path described = tools.dir / "description.json";
    testing::write_file(described, description.dump());
    // Hands every call to the real yt-dlp with the description in place of the link.
    const std::string describing =
        "#!/bin/sh\nfor a; do shift; if [ \"$a\" = -- ]; then shift; break; fi; set -- \"$@\" \"$a\"; done\n"
        "exec /usr/bin/yt-dlp \"$@\" --load-info-json '" +
        described.string() + "'\n";

    const struct {
        const char* what;
        const char* name;
        bool cut;
        const char* left;
    } cases[] = {
        // Re-encoded; the source is set aside as "tone.orig.mp3".
        {"AAC served under an .mp3 name", "tone.mp3", false, "tone.mp3"},
        // The cut leaves "clip.uncut.mp3".
        {"a sponsor segment removed", "clip.mp4", true, "clip.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        fs::create_directories(out);
        fs::remove(bins / "yt-dlp");
        if (c.cut) {
            testing::write_file(bins / "yt-dlp", describing, true);
        } else {
            fs::create_symlink("/usr/bin/yt-dlp", bins / "yt-dlp");
        }
        auto o = options("mp3", c.name);
        o.sponsorblock = c.cut;
        auto r = download_video(app, o);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(files_in_out(), std::vector<std::string>{c.left});
        EXPECT_EQ(codec_of(out / c.left, "a:0"), "mp3");
        if (!c.cut) continue;
        auto length = run_tool("/usr/bin/ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                                    "default=nw=1:nk=1", (out / c.left).string()});
        EXPECT_LT(std::stod(length.out), 2.5);  // one of the three seconds was cut out
    }
}

// yt-dlp dies with a Python traceback when it cannot read a browser's cookies; the error
// is the exception's line alone, for the download and for the probe.
TEST_F(RealTools, TracebackGivesTheExceptionLine) {
    testing::ScopedEnv home("HOME", tools.dir.path().string());  // no browser profile in it
    const std::string exception = "FileNotFoundError: could not find chrome cookies database";
    auto o = options("mp4-720");
    o.cookies_browser = "chrome";
    auto r = download_video(app, o);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with(exception)) << r.error();
    EXPECT_EQ(r.error().find('\n'), std::string::npos) << r.error();
    EXPECT_TRUE(files_in_out().empty());

    // The probe takes no cookies; a stand-in hands it to the real yt-dlp with them.
    fs::remove(bins / "yt-dlp");
    testing::write_file(bins / "yt-dlp", "#!/bin/sh\nexec /usr/bin/yt-dlp --cookies-from-browser chrome \"$@\"\n",
                        true);
    auto info = get_video_info(app, url("clip.mp4"));
    ASSERT_FALSE(info.ok());
    EXPECT_TRUE(info.error().starts_with(exception)) << info.error();
    EXPECT_EQ(info.error().find('\n'), std::string::npos) << info.error();
}

// Downloads of a site whose description (handed to the real yt-dlp by the stand-in
// tests/fixtures/described/yt-dlp) carries what no loopback file does: a title, chapters,
// subtitles and a thumbnail.
class DescribedSite : public RealTools {
protected:
    void SetUp() override {
        RealTools::SetUp();
        if (HasFatalFailure()) return;
        fs::remove(bins / "yt-dlp");
        fs::create_symlink(ORVEL_FIXTURES "/described/yt-dlp", bins / "yt-dlp");
        testing::write_file(served / "ko.vtt", "WEBVTT\n\n00:00:00.000 --> 00:00:02.000\n안녕하세요\n");
        auto made = run_tool("/usr/bin/ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v",
                                                 "1", (served / "thumb.jpg").string()});
        ASSERT_EQ(made.status.code, 0) << made.err;
    }
    void describe(const std::string& title, const std::string& second_chapter) {
        const json description{
            {"id", "clip"},
            {"title", title},
            {"ext", "mp4"},
            {"url", url("clip.mp4")},
            {"webpage_url", url("clip.mp4")},
            {"duration", 3},
            {"extractor", "generic"},
            {"extractor_key", "Generic"},
            {"thumbnail", url("thumb.jpg")},
            {"subtitles", {{"ko", {{{"url", url("ko.vtt")}, {"ext", "vtt"}}}}}},
            {"chapters",
             {{{"start_time", 0}, {"end_time", 1}, {"title", "첫 장: 시작?"}},
              {{"start_time", 1}, {"end_time", 2}, {"title", second_chapter}},
              {{"start_time", 2}, {"end_time", 3}, {"title", "끝"}}}},
        };
        testing::write_file(bins / "description.json", description.dump() + "\n");
    }
    static std::vector<std::string> names_in(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(DescribedSite, ChapterFilesGoIntoTheOutputFolderUnderYtDlpsNames) {
    describe("Loopback chapters", "둘째");
    auto o = options("mp4-720");
    o.output_dir = (out / "not yet made").string();
    o.split_chapters = true;
    o.subtitles_enabled = true;
    o.subtitle_langs = "ko";
    auto r = download_video(app, o);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(names_in(out / "not yet made"), (std::vector<std::string>{
                                                  "Loopback chapters - 001 첫 장： 시작？ [clip].mp4",
                                                  "Loopback chapters - 002 둘째 [clip].mp4",
                                                  "Loopback chapters - 003 끝 [clip].mp4",
                                                  "Loopback chapters.ko.srt",
                                                  "Loopback chapters.mp4",
                                              }));
    EXPECT_TRUE(fs::is_empty(tools.dir / "tmp"));  // the job's folder and the final-path file are gone
}

// A WebM holds WebVTT subtitles only; embedding them must give it a subtitle track, as
// the same options give an MP4 one.
TEST_F(DescribedSite, EmbeddedSubtitlesInWebmAndMp4) {
    auto made = run_tool("/usr/bin/ffmpeg", {"-v", "error", "-i", (served / "clip.mp4").string(), "-c:v", "libvpx",
                                             "-b:v", "100k", "-c:a", "libopus", (served / "clip.webm").string()});
    ASSERT_EQ(made.status.code, 0) << made.err;
    const struct {
        const char* format_id;
        const char* ext;
        std::vector<std::string> names;
        const char* subtitle_codec;
    } cases[] = {
        {"webm", "webm", {"Loopback 자막.ko.vtt", "Loopback 자막.webm"}, "webvtt"},
        {"mp4-720", "mp4", {"Loopback 자막.ko.srt", "Loopback 자막.mp4"}, "mov_text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format_id);
        fs::remove_all(out);
        const json description{
            {"id", "clip"},
            {"title", "Loopback 자막"},
            {"ext", c.ext},
            {"url", url(std::string("clip.") + c.ext)},
            {"webpage_url", url("clip")},
            {"duration", 3},
            {"extractor", "generic"},
            {"extractor_key", "Generic"},
            {"subtitles", {{"ko", {{{"url", url("ko.vtt")}, {"ext", "vtt"}}}}}},
        };
        testing::write_file(bins / "description.json", description.dump() + "\n");
        auto o = options(c.format_id);
        o.subtitles_enabled = o.subtitle_embed = true;
        o.subtitle_langs = "ko";
        auto r = download_video(app, o);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(names_in(out), c.names);
        const fs::path file = out / c.names.back();
        EXPECT_EQ(codec_of(file, "s:0"), c.subtitle_codec);
        auto language =
            run_tool("/usr/bin/ffprobe", {"-v", "error", "-select_streams", "s:0", "-show_entries",
                                          "stream_tags=language", "-of", "default=nw=1:nk=1", file.string()});
        EXPECT_EQ(language.out, "kor\n");
        EXPECT_TRUE(fs::is_empty(tools.dir / "tmp"));  // the job's folder is gone
    }
}

// No name a download makes holds a control character or begins with a point, which would
// hide the file; the conversions take their names from the download's.
TEST_F(DescribedSite, TitlesWithControlCharactersAndLeadingPoints) {
    const struct {
        const char* title;
        const char* format_id;
        const char* name;
    } cases[] = {
        {"line one\nline two\ttabbed", "mp4-720", "line one line twotabbed.mp4"},  // yt-dlp's own fitting
        {"C1\u0085controls\u009b\u0080, no\u00a0break", "mp4-720", "C1_controls__, no\u00a0break.mp4"},
        {"C1\u0085controls", "premiere-720", "C1_controls.mov"},
        {"a\u0080b\u009fc\u00a0d", "mp4-720", "a_b_c\u00a0d.mp4"},  // the first and last C1, the space after
        // Nor a character that steers the direction of display, with which a name can show an
        // extension it does not have; the first and last of each run of them, and those just
        // outside the runs, which stay.
        {"clip\u202egpj.exe", "mp4-720", "clip_gpj.exe.mp4"},
        {"a\u202ab\u2029c\u202fd", "mp4-720", "a_b\u2029c\u202fd.mp4"},
        {"a\u2066b\u2069c\u2065d\u206ae", "mp4-720", "a_b_c\u2065d\u206ae.mp4"},
        {"\u200fjpg.\u200fpicture \u061c\u200e\u200d\u2010\u061b", "mp4-720", "_jpg._picture __\u200d\u2010\u061b.mp4"},
        {"clip\u202egpj.exe", "premiere-720", "clip_gpj.exe.mov"},
        {"...and then", "mp4-720", "and then.mp4"},
        {". . .and then", "premiere-720", "and then.mov"},
        {"...and then", "gif", "and then.gif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format_id) + " " + c.title);
        fs::remove_all(out);
        describe(c.title, "둘째");
        auto r = download_video(app, options(c.format_id));
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(names_in(out), std::vector<std::string>{c.name});
    }
}

// A chapter's title reaches its file's name outside the title's own fitting: the same
// characters go there too.
TEST_F(DescribedSite, ChapterTitlesLoseControlAndDirectionCharacters) {
    describe("Talk", "rest\u202egpj.exe\u0085\u00a0end");
    auto o = options("mp4-720");
    o.split_chapters = true;
    auto r = download_video(app, o);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(names_in(out), (std::vector<std::string>{
                                 "Talk - 001 첫 장： 시작？ [clip].mp4",
                                 "Talk - 002 rest_gpj.exe_\u00a0end [clip].mp4",
                                 "Talk - 003 끝 [clip].mp4",
                                 "Talk.mp4",
                             }));
}

TEST_F(DescribedSite, LongKoreanTitleFitsEveryNameWritten) {
    // 144 Korean characters among spaces and reserved characters, which yt-dlp widens to
    // three bytes each: 516 bytes.
    std::string title;
    for (int i = 0; i < 12; ++i) title += "한국어로 된 아주 긴 제목: 정말|";
    std::string second_chapter;
    for (int i = 0; i < 10; ++i) second_chapter += "두 번째 장?";
    describe(title, second_chapter);
    const std::string beginning = "한국어로 된 아주 긴 제목";
    const struct {
        const char* format_id;
        bool extras;  // subtitles and chapters
        std::vector<std::string> endings;
    } cases[] = {
        {"mp4-720", true, {" [clip].mp4", " [clip].mp4", " [clip].mp4", ".ko.srt", ".mp4"}},
        {"mp3", false, {".mp3"}},
        {"premiere-720", false, {".mov"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format_id);
        fs::remove_all(out);
        auto o = options(c.format_id);
        o.split_chapters = o.subtitles_enabled = c.extras;
        o.subtitle_langs = "ko";
        auto r = download_video(app, o);
        ASSERT_TRUE(r.ok()) << r.error();
        const auto names = names_in(out);
        ASSERT_EQ(names.size(), c.endings.size());
        std::vector<std::string> endings = c.endings;
        for (const auto& name : names) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(name.starts_with(beginning));
            EXPECT_LE(name.size(), 255U);
            const auto ending =
                std::find_if(endings.begin(), endings.end(), [&](const std::string& e) { return name.ends_with(e); });
            ASSERT_NE(ending, endings.end());
            endings.erase(ending);
            // The whole file keeps as much of the title as fits: 200 bytes of it.
            EXPECT_TRUE(name.ends_with(" [clip].mp4") || name.size() >= 190);
        }
        EXPECT_TRUE(fs::is_empty(tools.dir / "tmp"));
    }
}

}  // namespace
}  // namespace orvel
