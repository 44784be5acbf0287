// The shorts job against stand-in yt-dlp and ffmpeg scripts (tests/fixtures/shorts): the
// scripts log their arguments and play the outcome files that each test writes beside them.

#include "media/shorts/generate_shorts.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "commands/dispatch.hpp"
#include "media/cancel_download.hpp"
#include "media/current_job.hpp"
#include "media/folder_message.hpp"
#include "support/eventually.hpp"
#include "support/gate.hpp"
#include "support/processes.hpp"
#include "support/temp_dir.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvel::testing::read_file;
using orvel::testing::TempDir;
using orvel::testing::write_file;
using Args = std::vector<std::string>;

// One progress event as the tests compare it: the status, message and percent fields read back
// from each payload the job emits, kept in emit order.
struct Report {
    std::string status;
    std::string message;
    double percent;
};

class ShortsJob : public ::testing::Test {
protected:
    ShortsJob() {
        fs::create_directories(bin());
        for (const char* tool : {"yt-dlp", "ffmpeg", "ffprobe"}) {
            fs::copy_file(fs::path(ORVEL_FIXTURES) / "shorts" / tool, bin() / tool);
        }
        app.data_dir = data.path();
        app.temp_dir = tmp.path();
        // Every emit is recorded under the lock because some tests run the job on other threads.
        // Any event other than download-progress fails the test. Both the parsed and the raw text
        // are kept: the raw text pins key order and number formatting, such as "percent":0.0.
        app.on_emit = [this](std::string_view event, const std::string& payload) {
            std::lock_guard hold(lock);
            EXPECT_EQ(event, "download-progress");
            events.push_back(json::parse(payload));
            payloads.push_back(payload);
        };
        // These are the defaults most tests rely on: three clips of 30 seconds, a centre crop, and
        // a probe answer for a 100-second video. Its title "A/B: C?" becomes the file stem "A_B_
        // C_".
        opts.url = "https://example.com/watch?v=abc";
        opts.output_dir = out.path().string();
        opts.shorts_count = 3;
        opts.clip_duration = 30;
        opts.crop_mode = "center";
        set("probe.out", R"({"title":"A/B: C?","duration":100})"
                         "\n");
    }
    // The job registers the pid of the tool it is running as the current one. Clearing it here
    // keeps a test that stopped midway from handing a stale pid to the next test.
    ~ShortsJob() override { set_current_pid(std::nullopt); }

    fs::path bin() const { return data / "binaries"; }
    void set(const std::string& name, const std::string& content) { write_file(bin() / name, content); }
    // The path the last source download was told to write, in the job's own folder.
    fs::path source() const {
        // This reads the argument after "-o" in the last logged download. It gives an empty path
        // when no download ran or "-o" was the last argument, so `fs::exists(source())` is then
        // false.
        const auto downloads = calls("download");
        if (downloads.empty()) return {};
        const Args& args = downloads.back();
        const auto o = std::find(args.begin(), args.end(), "-o");
        return o == args.end() || o + 1 == args.end() ? fs::path() : fs::path(*(o + 1));
    }
    std::vector<std::string> tmp_entries() const {
        std::vector<std::string> names;
        // The names are sorted so that comparisons do not depend on directory order.
        for (const auto& e : fs::directory_iterator(tmp.path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A default-built ShortsLimits stands for the job's ordinary time limits.
    Result<std::string> run(const ShortsLimits& limits = {}) { return generate_shorts(app, opts, limits); }

    // Runs the job under the limits that `limits_for` makes of a time limit, growing that
    // limit until the stand-in of `kind` was under way when it passed: on a busy machine a
    // short limit can pass before the stand-in has even started.
    template <class LimitsFor>
    Result<std::string> run_past_start(const std::string& kind, LimitsFor limits_for) {
        std::chrono::milliseconds limit{300};
        for (int attempt = 1;; ++attempt, limit *= 4) {
            // Dropping the marker and the recorded events first means the check and the reports
            // describe only this attempt.
            fs::remove(bin() / (kind + ".said"));
            {
                std::lock_guard hold(lock);
                events.clear();
                payloads.clear();
            }
            auto result = run(limits_for(limit));
            if (fs::exists(bin() / (kind + ".said")) || attempt == 4) return result;
        }
    }

    // The argument lists of every logged call of `kind` ("probe", "download", "ffmpeg").
    std::vector<Args> calls(const std::string& kind) const {
        std::vector<Args> out_calls;
        // In calls.log, a line "== <kind>" opens each call, and each following line is one
        // argument until the next header. A missing log yields no calls.
        std::ifstream in(bin() / "calls.log");
        bool mine = false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("== ", 0) == 0) {
                // A header of another kind turns collection off, so that call's argument lines are
                // skipped.
                mine = line.substr(3) == kind;
                if (mine) out_calls.emplace_back();
            } else if (mine) {
                out_calls.back().push_back(line);
            }
        }
        return out_calls;
    }

    std::vector<Report> reports() {
        std::lock_guard hold(lock);
        std::vector<Report> r;
        // Only the three compared fields are taken from each event; speed, eta and the part
        // counters are checked through the raw payloads instead.
        for (const auto& e : events) r.push_back({e["status"], e["message"], e["percent"]});
        return r;
    }

    // True once no live process is left in the group that the tool of `kind` led.
    bool group_gone(const std::string& kind) const {
        return orvel::testing::group_gone(std::stoi(read_file(bin() / (kind + ".pid"))));
    }

    TempDir data, tmp, out;
    AppHandle app;
    ShortsOptions opts;
    std::mutex lock;
    std::vector<json> events;
    std::vector<std::string> payloads;
};

// The sizes are compared with ASSERT so the loop never indexes past either list. Percents get a
// 1e-9 tolerance because they come from fractions such as 50/3.
void expect_reports(const std::vector<Report>& got, const std::vector<Report>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].status, want[i].status) << i;
        EXPECT_EQ(got[i].message, want[i].message) << i;
        EXPECT_NEAR(got[i].percent, want[i].percent, 1e-9) << i;
    }
}

TEST_F(ShortsJob, EvenSplitMainPath) {
    // The spaces and tab around the browser name are trimmed. Both the probe and the download
    // receive plain "firefox".
    opts.cookies_browser = "  firefox \t";
    set("download.out",
        "[download]  37.5% of ~ 10.00MiB at 2.50MiB/s ETA 00:12\n"
        "[info] nothing of interest\n"
        "[download] 100% of 10.00MiB in 00:00:03 at 3.10MiB/s\n"
        "[Merger] Merging formats into \"x.mp4\"\n");
    // A file the job did not make must outlast the job's cleanup of the temp folder.
    write_file(tmp / "unrelated.txt", "stays");

    const auto result = run();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, "3개 생성");

    // Conversion fills 50 to 100, so each of the three clips takes 50/3 ≈ 16.67. Each clip's start
    // report is 1 above where the last one ended, e.g. 51 for clip 1.
    const double step = 50.0 / 3;
    // Probe is at 0, the choice at 2 and the download announcement at 3. The 37.5% yt-dlp line
    // maps into 5..50 as 37.5×0.45+5 = 21.875. Its 100% line shows as 99.0 (49.55); the info and
    // Merger lines give no report. Clips start at 10, 35 and 60: 100 s split in four gives centres
    // 25, 50 and 75, each less half of 30.
    expect_reports(reports(), {
                                  {"downloading", "영상 정보 분석 중...", 0},
                                  {"downloading", "균등 분할로 3개 구간 선정 (heatmap 없음)", 2},
                                  {"downloading", "원본 720p 다운로드 (1분 영상, 예상 ~41MB)", 3},
                                  {"downloading", "원본 다운로드 · 37.5% · 2.50MiB/s · 00:12 남음", 37.5 * 0.45 + 5},
                                  {"downloading", "원본 다운로드 · 99.0%", 49.55},
                                  {"converting", "✅ 원본 받기 완료 (쇼츠 변환 시작)", 50},
                                  {"converting", "쇼츠 1/3 변환 중 (00:00:10~00:00:40)", 51},
                                  {"converting", "쇼츠 1/3 완료", 50 + step},
                                  {"converting", "쇼츠 2/3 변환 중 (00:00:35~00:01:05)", 50 + step + 1},
                                  {"converting", "쇼츠 2/3 완료", 50 + 2 * step},
                                  {"converting", "쇼츠 3/3 변환 중 (00:01:00~00:01:30)", 50 + 2 * step + 1},
                                  {"converting", "쇼츠 3/3 완료", 100},
                                  {"finished", "✨ 쇼츠 3개 생성 완료!", 100},
                              });
    {
        std::lock_guard hold(lock);
        // payloads[3] is the 21.875 event. Its full text pins the key order, the speed, ETA and
        // size taken from the yt-dlp line, and part counters left at 0.
        EXPECT_EQ(
            payloads[3],
            R"({"percent":21.875,"speed":"2.50MiB/s","eta":"00:12","total_size":"10.00MiB","status":"downloading",)"
            R"("message":"원본 다운로드 · 37.5% · 2.50MiB/s · 00:12 남음","current_part":0,"total_parts":0})");
        EXPECT_EQ(payloads[0], R"({"percent":0.0,"speed":"","eta":"","total_size":"","status":"downloading",)"
                               R"("message":"영상 정보 분석 중...","current_part":0,"total_parts":0})");
    }

    // The "--" before the URL keeps yt-dlp from reading it as an option.
    EXPECT_EQ(calls("probe"), (std::vector<Args>{{"-j", "--no-warnings", "--no-playlist", "--cookies-from-browser",
                                                  "firefox", "--", opts.url}}));
    // A folder of the job's own, made fresh and closed to everyone else, holds the source.
    const std::string src = source().string();
    // The source name carries the process id, and its folder is named "orvelshorts-…" directly
    // under the temp folder.
    EXPECT_EQ(source().filename(), "orvelshorts_src_" + std::to_string(getpid()) + ".mp4");
    EXPECT_EQ(source().parent_path().parent_path(), tmp.path());
    EXPECT_TRUE(source().parent_path().filename().string().starts_with("orvelshorts-"));
    EXPECT_EQ(read_file(bin() / "download.folder"), "700 " + std::to_string(geteuid()) + "\n");
    EXPECT_EQ(
        calls("download"),
        (std::vector<Args>{{"--no-playlist",
                            "--newline",
                            "--no-color",
                            "--no-mtime",
                            "--encoding",
                            "utf-8",
                            "--windows-filenames",
                            "--ffmpeg-location",
                            bin().string(),
                            "--extractor-args",
                            "youtube:player_client=web_safari,web,mweb,android_vr",
                            "-f",
                            "bv*[height<=720][protocol^=https]+ba[protocol^=https]/b[height<=720][protocol^=https]/"
                            "bv*[height<=720]+ba/b[height<=720]/b",
                            "--merge-output-format",
                            "mp4",
                            "-o",
                            src,
                            "--cookies-from-browser",
                            "firefox",
                            "--",
                            opts.url}}));
    // Three encodes run, one per clip, and all read the same source.
    const auto encodes = calls("ffmpeg");
    ASSERT_EQ(encodes.size(), 3U);
    // The second clip is cut at 35 s for 30 s. It is centre-cropped to 9:16 and scaled to
    // 1080×1920.
    EXPECT_EQ(encodes[1], (Args{"-y", "-ss", "35", "-t", "30", "-i", src, "-vf",
                                "crop=w='min(iw,ih*9/16)':h='min(ih,iw*16/9)',scale=1080:1920:flags=lanczos,setsar=1",
                                "-c:v", "libx264", "-preset", "fast", "-crf", "21", "-pix_fmt", "yuv420p", "-c:a",
                                "aac", "-b:a", "128k", "-movflags", "+faststart",
                                // Encoded beside the source; the user's folder takes it once checked.
                                (source().parent_path() / "A_B_ C_ - Short 2.mp4").string()}));
    // All three clips end up in the user's folder under the cleaned title.
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(fs::exists(out / ("A_B_ C_ - Short " + std::to_string(i) + ".mp4")));
    EXPECT_EQ(tmp_entries(), std::vector<std::string>{"unrelated.txt"});  // the job's folder went with the source
    EXPECT_FALSE(current_pid());
}

TEST_F(ShortsJob, AnswersThroughTheDispatcher) {
    // Parsed from text, as the page's arguments are.
    const json args = json::parse(R"({"opts":{"url":")" + opts.url + R"(","output_dir":")" + opts.output_dir +
                                  R"(","shorts_count":2}})");
    const auto answer = run_command(app, "generate_shorts", args);
    ASSERT_TRUE(answer) << answer.error();
    // The dispatcher answers with JSON text, so the string arrives in quotes.
    EXPECT_EQ(*answer, R"("2개 생성")");
    // clip_duration 0 is raised to five seconds.
    EXPECT_EQ(calls("ffmpeg")[0][4], "5");
}

TEST_F(ShortsJob, HeatmapPeaksWithBlurredLayout) {
    set("probe.out",
        "[debug] other output first\n"
        R"(  {"title":"Peak","duration":200,"heatmap":[{"start_time":190,"end_time":200,"value":1},)"
        R"({"start_time":5,"end_time":20,"value":0.5}]}  )"
        "\r\n");
    opts.crop_mode = "blur";
    opts.shorts_count = 2;
    // There are two peaks: 190–200 (value 1) and 5–20 (0.5). Clips come in time order. Centre 12.5
    // minus 15 is below zero, so the first starts at 0. Centre 195 minus 15 = 180 would run past
    // 200, so it is pulled back to 170, reported as 00:02:50~00:03:20.
    const auto result = run();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, "2개 생성");
    const auto r = reports();
    EXPECT_EQ(r[1].message, "유튜브 다시본 구간 데이터로 2개 피크 선정");
    // 200 s rounds down to 3 minutes, with an estimate of ~83MB.
    EXPECT_EQ(r[2].message, "원본 720p 다운로드 (3분 영상, 예상 ~83MB)");
    EXPECT_EQ(r[6].message, "쇼츠 2/2 변환 중 (00:02:50~00:03:20)");
    const auto encodes = calls("ffmpeg");
    ASSERT_EQ(encodes.size(), 2U);
    EXPECT_EQ(Args(encodes[0].begin() + 1, encodes[0].begin() + 5), (Args{"-ss", "0", "-t", "30"}));
    EXPECT_EQ(Args(encodes[1].begin() + 1, encodes[1].begin() + 5), (Args{"-ss", "170", "-t", "30"}));
    // In the blur layout, index 7 holds -filter_complex where the centre crop had -vf. A blurred,
    // filled copy sits behind the fitted picture.
    EXPECT_EQ(encodes[1][7], "-filter_complex");
    EXPECT_EQ(encodes[1][8],
              "[0:v]split[bg][fg];[bg]scale=1080:1920:force_original_aspect_ratio=increase,crop=1080:1920,"
              "gblur=sigma=20[bg];[fg]scale=1080:1920:force_original_aspect_ratio=decrease[fg];"
              "[bg][fg]overlay=(W-w)/2:(H-h)/2,setsar=1");
    EXPECT_TRUE(fs::exists(out / "Peak - Short 2.mp4"));
}

TEST_F(ShortsJob, UnusableHeatmapStillNamedAsPeaksButSplitEvenly) {
    set("probe.out", R"({"duration":100,"heatmap":[{"start_time":1}]})"
                     "\n");
    opts.shorts_count = 1;
    ASSERT_TRUE(run());
    // The message still speaks of peaks, but the placement is an even split. One 30 s clip in 100
    // s is centred at 50 and starts at 35.
    EXPECT_EQ(reports()[1].message, "유튜브 다시본 구간 데이터로 1개 피크 선정");
    const auto encodes = calls("ffmpeg");
    ASSERT_EQ(encodes.size(), 1U);
    EXPECT_EQ(Args(encodes[0].begin() + 1, encodes[0].begin() + 5), (Args{"-ss", "35", "-t", "30"}));
}

TEST_F(ShortsJob, OptionsClampedAndTitleAndLayoutRead) {
    struct Case {
        std::uint32_t count, length;
        std::string probe, crop;
        std::size_t clips;
        std::string length_arg, first_clip, layout_flag, estimate;
    };
    // Counts are clamped: 0 gives 1 clip and 11 gives 10. Lengths are clamped: 3 gives 5 and 121
    // gives 120, and 10 on a 2-second video becomes 2. A missing or numeric title gives "video",
    // and a blank one an empty stem. Only the exact "blur" picks the filter graph. Estimates are
    // 16 min ~416MB, 60 min ~1500MB, 3 min ~88MB, and 0 min ~1MB.
    const Case cases[] = {
        {0, 3, R"({"duration":1000})", "Blur", 1, "5", "video - Short 1.mp4", "-vf",
         "원본 720p 다운로드 (16분 영상, 예상 ~416MB)"},
        {11, 121, R"({"title":"   ","duration":3600})", " blur ", 10, "120", " - Short 1.mp4", "-vf",
         "원본 720p 다운로드 (60분 영상, 예상 ~1500MB)"},
        {2, 10, R"({"title":"","duration":212})", "", 2, "10", " - Short 1.mp4", "-vf",
         "원본 720p 다운로드 (3분 영상, 예상 ~88MB)"},
        {1, 10, R"({"title":7,"duration":2})", "blur", 1, "2", "video - Short 1.mp4", "-filter_complex",
         "원본 720p 다운로드 (0분 영상, 예상 ~1MB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.probe);
        // Each row clears the log and events so that encodes[0] and reports()[2] belong to this
        // row.
        fs::remove(bin() / "calls.log");
        {
            std::lock_guard hold(lock);
            events.clear();
        }
        set("probe.out", c.probe + "\n");
        opts.shorts_count = c.count;
        opts.clip_duration = c.length;
        opts.crop_mode = c.crop;
        const auto result = run();
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(*result, std::to_string(c.clips) + "개 생성");
        const auto encodes = calls("ffmpeg");
        ASSERT_EQ(encodes.size(), c.clips);
        // In each encode, index 4 is the -t value and index 7 the layout flag.
        EXPECT_EQ(encodes[0][4], c.length_arg);
        EXPECT_EQ(encodes[0][7], c.layout_flag);
        EXPECT_EQ(fs::path(encodes[0].back()).filename(), c.first_clip);
        EXPECT_TRUE(fs::exists(out / c.first_clip));
        EXPECT_EQ(reports()[2].message, c.estimate);
    }
}

std::string source_facts(const std::string& duration) {
    return R"({"streams":[{"codec_type":"video","width":1280,"height":720},{"codec_type":"audio"}],"format":{"duration":")" +
           duration + "\"}}\n";
}

TEST_F(ShortsJob, UnknownLengthIsMeasuredOnTheSourceAndSplitEvenly) {
    opts.shorts_count = 2;
    opts.clip_duration = 10;
    const struct {
        const char* probe;
        const char* measured;
        Args first, second;  // "-ss" and "-t" of each encode
        const char* first_report;
    } cases[] = {
        {R"({"title":"T"})", "60.000000", {"15", "10"}, {"35", "10"}, "쇼츠 1/2 변환 중 (00:00:15~00:00:25)"},
        {R"({"title":"T","duration":-5})", "60", {"15", "10"}, {"35", "10"}, "쇼츠 1/2 변환 중 (00:00:15~00:00:25)"},
        // A heatmap cannot be placed on a length nobody knows: the clips are spread evenly.
        {R"({"title":"T","duration":0,"heatmap":[{"start_time":1,"end_time":2,"value":1}]})",
         "100.5",
         {"28.5", "10"},
         {"62", "10"},
         "쇼츠 1/2 변환 중 (00:00:28~00:00:38)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.probe);
        fs::remove(bin() / "calls.log");
        {
            std::lock_guard hold(lock);
            events.clear();
        }
        set("probe.out", std::string(c.probe) + "\n");
        set("download.content", source_facts(c.measured));
        const auto result = run();
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(*result, "2개 생성");
        const auto r = reports();
        // Nine reports: probe, choice, announcement, download done, a start and an end for each of
        // two clips, and the finish.
        ASSERT_EQ(r.size(), 9U);
        EXPECT_EQ(r[1].message, "균등 분할로 2개 구간 선정 (heatmap 없음)");
        EXPECT_EQ(r[2].message, "원본 720p 다운로드 (영상 길이 정보 없음)");
        EXPECT_EQ(r[4].message, c.first_report);
        EXPECT_EQ(r[8].message, "✨ 쇼츠 2개 생성 완료!");
        const auto probes = calls("ffprobe");
        // The source is measured as "file:<path>", then each clip is checked once.
        ASSERT_EQ(probes.size(), 3U);  // the source, then each clip
        EXPECT_EQ(probes[0].back(), "file:" + source().string());
        const auto encodes = calls("ffmpeg");
        ASSERT_EQ(encodes.size(), 2U);
        EXPECT_EQ(Args({encodes[0][2], encodes[0][4]}), c.first);
        EXPECT_EQ(Args({encodes[1][2], encodes[1][4]}), c.second);
        // The source is deleted once the clips are made.
        EXPECT_FALSE(fs::exists(source()));
    }
}

TEST_F(ShortsJob, UnknownLengthThatCannotBeMeasuredFailsBeforeAnyClip) {
    set("probe.out", R"({"title":"T"})"
                     "\n");
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
    } cases[] = {
        {"no number", {{"download.content", source_facts("N/A")}}},
        {"zero", {{"download.content", source_facts("0.000000")}}},
        {"not an answer", {{"download.content", "source\n"}}},
        {"ffprobe fails", {{"ffprobe.code", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Outcome files from the previous row are cleared so one row's failure does not carry into
        // the next.
        for (const char* name : {"download.content", "ffprobe.code", "calls.log"}) fs::remove(bin() / name);
        for (const auto& [name, content] : c.files) set(name, content);
        {
            std::lock_guard hold(lock);
            events.clear();
        }
        const auto result = run();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "영상 길이를 확인할 수 없어 쇼츠를 만들 수 없습니다");
        // The source was downloaded once, and measuring failed before any encode started.
        EXPECT_EQ(calls("download").size(), 1U);
        EXPECT_TRUE(calls("ffmpeg").empty());
        EXPECT_FALSE(fs::exists(source()));
        EXPECT_TRUE(fs::is_empty(out.path()));
        EXPECT_EQ(reports().back().message, "원본 720p 다운로드 (영상 길이 정보 없음)");
        EXPECT_FALSE(current_pid());
    }
}

TEST_F(ShortsJob, LongTitleIsCutToFitEveryClipName) {
    std::string title = "A/B ";
    for (int i = 0; i < 90; ++i) title += "가";  // 274 bytes
    set("probe.out", json{{"title", title}, {"duration", 1000}}.dump() + "\n");
    // With ten clips, the longest suffix has two digits. Every name is cut to one stem so each
    // clip fits.
    opts.shorts_count = 10;
    opts.clip_duration = 5;
    ASSERT_TRUE(run());
    // " - Short 10.mp4" leaves 240 bytes: the 78th "가" ends at 238, the 79th would reach 241.
    std::string kept = "A_B ";
    for (int i = 0; i < 78; ++i) kept += "가";
    const auto encodes = calls("ffmpeg");
    ASSERT_EQ(encodes.size(), 10U);
    for (std::size_t i = 1; i <= 10; ++i) {
        // The name comes from ffmpeg's output path and is then looked for in the user's folder.
        const fs::path clip = out / fs::path(encodes[i - 1].back()).filename();
        EXPECT_EQ(clip, out / (kept + " - Short " + std::to_string(i) + ".mp4"));
        // 255 bytes is the file-name limit checked for each clip.
        EXPECT_LE(clip.filename().string().size(), 255U);
        EXPECT_TRUE(fs::exists(clip));
    }
}

TEST_F(ShortsJob, FailureRows) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // outcome files beside the tools
        std::string error;
        bool source_left;
    };
    // Probe stderr is trimmed at both ends. A failed download reports its last "ERROR:" line, and
    // lower case does not count. A failed encode reports the last line of its CRLF stderr. The
    // "fail_at" value of 2 lets the first encode succeed.
    const Case cases[] = {
        {"probe fails",
         {{"probe.code", "1"}, {"probe.err", "  ERROR: boom\nsecond line \n"}},
         "ERROR: boom\nsecond line",
         false},
        {"probe fails silently",
         {{"probe.code", "1"},
          {"probe.out", R"({"title":"x"})"
                        "\n"}},
         "",
         false},
        {"probe without json",
         {{"probe.out", "[info] no json here\n  \n"}},
         "엔진이 영상 정보를 반환하지 않았습니다",
         false},
        {"download fails",
         {{"download.code", "1"}, {"download.err", "WARNING: slow\nERROR: first\nnot an error\nERROR: second\n"}},
         "원본 다운로드 실패: ERROR: second",
         false},
        {"download fails without ERROR line",
         {{"download.code", "2"}, {"download.err", "error: lower case\n"}},
         "원본 다운로드 실패: 엔진 종료 코드 비정상",
         false},
        {"source missing", {{"download.nofile", ""}}, "원본 임시 파일을 찾을 수 없습니다", false},
        // The clip a failed encode wrote goes, and so do those made before it: the user's
        // earlier clip of the same name stays as it was.
        {"ffmpeg fails silently", {{"ffmpeg.code", "1"}}, "쇼츠 1/3 변환 실패: ", false},
        {"second clip fails",
         {{"ffmpeg.code", "1"}, {"ffmpeg.fail_at", "2"}, {"ffmpeg.err", "frame=1\r\nConversion failed!\r\n"}},
         "쇼츠 2/3 변환 실패: Conversion failed!",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // probe.out is not cleared here because each row writes it fresh below.
        for (const char* name : {"probe.code", "probe.err", "download.code", "download.err", "download.nofile",
                                 "ffmpeg.code", "ffmpeg.fail_at", "ffmpeg.err", "ffmpeg.calls", "ffmpeg.nowrite"}) {
            fs::remove(bin() / name);
        }
        fs::remove_all(out.path());
        fs::create_directories(out.path());
        // A same-named earlier clip must survive every failure untouched and be the only file left
        // in the folder.
        write_file(out / "T - Short 1.mp4", "the user's earlier clip");
        set("probe.out", R"({"title":"T","duration":100})"
                         "\n");
        for (const auto& [name, content] : c.files) set(name, content);
        const auto result = run();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(fs::exists(source()), c.source_left);
        EXPECT_TRUE(tmp_entries().empty());  // the job's folder and the partial files in it
        // Exactly one entry remains in the user's folder: the earlier clip.
        EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1);
        EXPECT_EQ(read_file(out / "T - Short 1.mp4"), "the user's earlier clip");
        EXPECT_FALSE(current_pid());
    }
}

// An encode that fails before it opens its output leaves an earlier clip of that name as
// it was.
TEST_F(ShortsJob, FailedEncodeKeepsAnEarlierClipItNeverWrote) {
    set("probe.out", R"({"title":"T","duration":100})"
                     "\n");
    set("ffmpeg.code", "1");
    set("ffmpeg.nowrite", "");
    write_file(out / "T - Short 1.mp4", "an earlier clip");
    const auto result = run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "쇼츠 1/3 변환 실패: ");
    EXPECT_EQ(read_file(out / "T - Short 1.mp4"), "an earlier clip");
}

// A clip under way is written beside the source, not in the user's folder: an earlier clip
// of its name stays whole while it is made, and for good when the encode fails after
// writing; the new clip takes its place only once it is done and checked.
TEST_F(ShortsJob, AClipReachesTheFolderOnlyWhenDone) {
    set("probe.out", R"({"title":"T","duration":100})"
                     "\n");
    opts.shorts_count = 1;
    write_file(out / "T - Short 1.mp4", "an earlier clip");
    set("ffmpeg.hold", "");
    // The job runs on its own thread. ffmpeg.hold keeps the encode waiting, and ffmpeg.said marks
    // that it has begun.
    auto job = std::async(std::launch::async, [&] { return run(); });
    while (!fs::exists(bin() / "ffmpeg.said")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(read_file(out / "T - Short 1.mp4"), "an earlier clip");
    // Releasing the hold lets the encode finish. The finished clip then replaces the earlier one.
    fs::remove(bin() / "ffmpeg.hold");
    const auto made = job.get();
    ASSERT_TRUE(made) << made.error();
    EXPECT_NE(read_file(out / "T - Short 1.mp4"), "an earlier clip");
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1);

    // In the second round, the encode writes its output and then fails.
    write_file(out / "T - Short 1.mp4", "an earlier clip");
    set("ffmpeg.code", "1");
    ASSERT_FALSE(run());
    EXPECT_EQ(read_file(out / "T - Short 1.mp4"), "an earlier clip");
}

TEST_F(ShortsJob, TitleHoldingNulStillGivesEachClipItsOwnFile) {
    set("probe.out", R"({"title":"a\u0000b","duration":100})"
                     "\n");
    const auto result = run();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, "3개 생성");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(out.path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"a_b - Short 1.mp4", "a_b - Short 2.mp4", "a_b - Short 3.mp4"}));
}

TEST_F(ShortsJob, TextHoldingNulStartsNothing) {
    // The length 3 keeps the embedded NUL that a plain literal would end at.
    const std::string nul("x\0y", 3);
    // Each text option in turn gets a NUL through a pointer to member. It is restored before the
    // asserts so the next field starts clean.
    for (std::string ShortsOptions::*field :
         {&ShortsOptions::url, &ShortsOptions::output_dir, &ShortsOptions::cookies_browser}) {
        ShortsOptions saved = opts;
        opts.*field += nul;
        const auto result = run();
        opts = saved;
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), kNulArgumentText);
    }
    // The refusal comes before any tool is called or any report is sent.
    EXPECT_FALSE(fs::exists(bin() / "calls.log"));
    EXPECT_TRUE(reports().empty());
}

TEST_F(ShortsJob, ProbeLineThatIsNotJsonGivesTheReadersMessage) {
    set("probe.out", "{not json\n");
    const auto result = run();
    ASSERT_FALSE(result);
    // The error is the JSON reader's own text, which contains "parse error".
    EXPECT_NE(result.error().find("parse error"), std::string::npos) << result.error();
    EXPECT_TRUE(calls("download").empty());
}

TEST_F(ShortsJob, DeeplyNestedProbeLineIsRefusedLikeOneThatIsNotJson) {
    set("probe.out", R"({"duration":100,"heatmap":)" + std::string(100000, '[') + std::string(100000, ']') + "}\n");
    const auto result = run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "JSON text nested deeper than 256 levels");
    EXPECT_TRUE(calls("download").empty());
}

TEST_F(ShortsJob, MissingToolsReportNothing) {
    // ffprobe stays removed in the second round, so that round has both tools gone.
    for (const char* tool : {"ffprobe", "ffmpeg"}) {
        SCOPED_TRACE(tool);
        fs::remove(bin() / tool);
        const auto result = run();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), kNotInstalledMessage);
        // The tool check comes before the probe and before the first report.
        EXPECT_TRUE(reports().empty());
        EXPECT_TRUE(calls("probe").empty());
    }
}

// A source shorter than its description says: ranges past its end go, one that runs past
// it is cut to what remains, and the count is the clips made.
TEST_F(ShortsJob, RangesKeptInsideTheDownloadedSource) {
    set("probe.out", R"({"title":"T","duration":240,"heatmap":[{"start_time":10,"end_time":12,"value":1},)"
                     R"({"start_time":100,"end_time":102,"value":0.9},{"start_time":200,"end_time":202,"value":0.8}]})"
                     "\n");
    // The peaks at 10–12, 100–102 and 200–202 have centres 11, 101 and 201. With 10 s clips they
    // start at 6, 96 and 196.
    opts.clip_duration = 10;
    const struct {
        const char* length;
        std::vector<Args> cuts;  // "-ss" and "-t" of each encode
        const char* done;
    } cases[] = {
        {"240", {{"6", "10"}, {"96", "10"}, {"196", "10"}}, "✨ 쇼츠 3개 생성 완료!"},
        {"104.5", {{"6", "10"}, {"96", "8.5"}}, "✨ 쇼츠 2개 생성 완료!"},
        {"96.5", {{"6", "10"}}, "✨ 쇼츠 1개 생성 완료!"},                      // half a second of the second is no clip
        {"4", {{"0", "4"}, {"0", "4"}, {"0", "4"}}, "✨ 쇼츠 3개 생성 완료!"},  // spread over what there is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        fs::remove(bin() / "calls.log");
        {
            std::lock_guard hold(lock);
            events.clear();
        }
        set("download.content", source_facts(c.length));
        const auto result = run();
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(*result, std::to_string(c.cuts.size()) + "개 생성");
        std::vector<Args> cuts;
        // In each encode, index 2 is the -ss value and index 4 the -t value.
        for (const auto& args : calls("ffmpeg")) cuts.push_back({args[2], args[4]});
        EXPECT_EQ(cuts, c.cuts);
        EXPECT_EQ(reports().back().message, c.done);
    }
}

// Every clip is measured before the job answers; one that does not hold what was asked
// goes, and the job says what is wrong instead of reporting success.
TEST_F(ShortsJob, ClipThatFailsItsCheckIsRemovedAndFailsTheJob) {
    // In each row, ffmpeg writes a clip whose ffprobe answer fails one check. The failures are no
    // streams, no audio from a source that has audio, a frame that is not 1080×1920, or 20 s where
    // 30 s was asked.
    const struct {
        const char* name;
        std::string clip, fault;
    } cases[] = {
        {"no streams", R"({"streams":[],"format":{"duration":"0.04"}})", "영상 스트림이 없습니다"},
        {"no sound", R"({"streams":[{"codec_type":"video","width":1080,"height":1920}],"format":{"duration":"30"}})",
         "소리 스트림이 없습니다"},
        {"wrong frame",
         R"({"streams":[{"codec_type":"video","width":720,"height":1280},{"codec_type":"audio"}],"format":{"duration":"30"}})",
         "화면 크기가 720×1280입니다 (1080×1920이어야 합니다)"},
        {"too short",
         R"({"streams":[{"codec_type":"video","width":1080,"height":1920},{"codec_type":"audio"}],"format":{"duration":"20"}})",
         "재생 길이가 20.0초로, 요청한 30.0초와 다릅니다"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out.path());
        fs::create_directories(out.path());
        set("ffmpeg.content", c.clip + "\n");
        const auto result = run();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "쇼츠 1/3 파일이 제대로 만들어지지 않아 지웠습니다: " + c.fault +
                                      ". 다시 시도해주세요. 계속되면 원본 영상이 온전한지 확인해주세요");
        // The faulty clip is gone from both folders, and the last report is not a finish.
        EXPECT_TRUE(fs::is_empty(out.path()));
        EXPECT_TRUE(tmp_entries().empty());
        EXPECT_NE(reports().back().status, "finished");
    }
    // A source without sound asks no sound of its clips.
    set("ffmpeg.content",
        R"({"streams":[{"codec_type":"video","width":1080,"height":1920}],"format":{"duration":"30"}})"
        "\n");
    set("download.content",
        R"({"streams":[{"codec_type":"video","width":1280,"height":720}],"format":{"duration":"100"}})"
        "\n");
    // A source that is video only makes a silent clip acceptable.
    const auto silent = run();
    ASSERT_TRUE(silent) << silent.error();
    EXPECT_EQ(*silent, "3개 생성");
}

// The clips' folder is checked before anything is downloaded, and reaches ffmpeg as a
// path no tool can read as an option.
TEST_F(ShortsJob, ClipFolderCheckedFirstAndNeverReadAsAnOption) {
    // The output folder would sit under a regular file, which gives ENOTDIR before any download.
    write_file(out / "a file", "x");
    opts.output_dir = (out / "a file" / "shorts").string();
    const auto refused = run();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), folder_error_text(FolderRole::save, opts.output_dir, ENOTDIR));
    EXPECT_TRUE(calls("download").empty());

    const fs::path before = fs::current_path();
    // Working from the output folder with the relative folder "-x", ffmpeg still gets an absolute
    // path, so no argument starts with "-x".
    fs::current_path(out.path());
    opts.output_dir = "-x";
    opts.shorts_count = 1;
    const auto made = run();
    fs::current_path(before);
    ASSERT_TRUE(made) << made.error();
    const fs::path encoded = calls("ffmpeg")[0].back();
    EXPECT_TRUE(encoded.is_absolute()) << encoded;
    EXPECT_EQ(encoded.filename(), "A_B_ C_ - Short 1.mp4");
    EXPECT_TRUE(fs::exists(out / "-x" / "A_B_ C_ - Short 1.mp4"));
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(out / "-x"), fs::directory_iterator())),
              1U);
}

TEST_F(ShortsJob, TemporaryFolderThatTakesNothingFailsBeforeTheDownload) {
    // A temp folder that does not exist is refused with ENOENT before the download.
    app.temp_dir = tmp / "missing";
    const auto result = run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), folder_error_text(FolderRole::temp, app.temp_dir, ENOENT));
    EXPECT_TRUE(calls("download").empty());
}

// yt-dlp stopped by a full temporary folder: the job says so, and its partial file is gone.
TEST_F(ShortsJob, FullTemporaryFolderIsNamed) {
    set("download.code", "1");
    set("download.err", "ERROR: unable to write data: [Errno 28] No space left on device\n");
    // yt-dlp's "[Errno 28]" stderr is turned into the full-temp-folder message naming
    // app.temp_dir.
    const auto result = run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), temp_full_text(app.temp_dir));
    EXPECT_TRUE(tmp_entries().empty());
}

TEST_F(ShortsJob, SourceUnderAnotherNameIsCutAndDeleted) {
    set("download.suffix", ".webm");
    const auto result = run();
    ASSERT_TRUE(result) << result.error();
    const fs::path other = source().string() + ".webm";
    EXPECT_EQ(calls("ffmpeg")[0][6], other.string());
    EXPECT_FALSE(fs::exists(other));
    EXPECT_TRUE(tmp_entries().empty());
}

// What yt-dlp finds in the job's folder is only what it wrote there: files left at the old
// flat names, this process's included, neither reach it nor survive the sweep.
TEST_F(ShortsJob, OldFlatSourcesAreSweptAndNeverTaken) {
    // Old names sit at the temp folder's top level: this pid's name, its ".part" file, a name that
    // only begins with it, and another pid's name. keep.mp4 matches none and stays. With
    // download.nofile nothing is written, so no old file may be taken.
    const std::string own = std::to_string(getpid());
    for (const std::string& name :
         std::vector<std::string>{"orvelshorts_src_1.mp4", "orvelshorts_src_" + own + ".mp4",
                                  "orvelshorts_src_" + own + ".mp4.part", "orvelshorts_src_" + own + "0.mp4.webm"}) {
        write_file(tmp / name, "old");
    }
    write_file(tmp / "keep.mp4", "x");
    set("download.nofile", "");
    const auto result = run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "원본 임시 파일을 찾을 수 없습니다");
    EXPECT_EQ(tmp_entries(), std::vector<std::string>{"keep.mp4"});
}

// Two jobs at once in one process each write and cut their own source.
TEST_F(ShortsJob, TwoJobsAtOnceKeepTheirSourcesApart) {
    set("download.hold", "");
    opts.shorts_count = 1;
    TempDir other_out;
    ShortsOptions second = opts;
    second.output_dir = other_out.path().string();
    std::optional<Result<std::string>> first_result, second_result;
    // Each thread writes only its own optional, and they are read only after the joins.
    std::thread first([&] { first_result.emplace(run()); });
    std::thread other([&] { second_result.emplace(generate_shorts(app, second)); });
    orvel::testing::eventually([&] { return calls("download").size() == 2; });
    fs::remove(bin() / "download.hold");
    first.join();
    other.join();
    ASSERT_TRUE(*first_result) << first_result->error();
    ASSERT_TRUE(*second_result) << second_result->error();
    const auto downloads = calls("download");
    ASSERT_EQ(downloads.size(), 2U);
    std::set<std::string> written, cut;
    for (const auto& args : downloads) {
        const auto o = std::find(args.begin(), args.end(), "-o");
        ASSERT_LT(o + 1, args.end()) << "a download without its -o";
        written.insert(*(o + 1));
    }
    for (const auto& args : calls("ffmpeg")) cut.insert(args[6]);
    EXPECT_EQ(written.size(), 2U);
    // There are two distinct sources, and each one was cut.
    EXPECT_EQ(cut, written);
    EXPECT_TRUE(tmp_entries().empty());
}

TEST_F(ShortsJob, ProbeTimeLimitStopsTheGroup) {
    // Far longer than any wait of the test: only the limit can end the probe in time.
    set("probe.sleep", "600");
    // The time is measured so the test can show the limit, not the 600 s sleep, ended the probe.
    const auto started = std::chrono::steady_clock::now();
    const auto result = run_past_start("probe", [](std::chrono::milliseconds limit) {
        ShortsLimits limits;
        limits.probe = limit;
        return limits;
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "영상 정보 가져오기 60초 초과");
    EXPECT_LT(std::chrono::steady_clock::now() - started, orvel::testing::kHangLimit);
    EXPECT_TRUE(group_gone("probe"));
    EXPECT_TRUE(calls("download").empty());
}

TEST_F(ShortsJob, SourceTimeLimitStopsTheGroupAndDeletesTheSource) {
    set("download.sleep", "30");
    set("download.out", "[download]  10.0% of 10.00MiB at 1.00MiB/s ETA 00:09\n");
    // It is static so that the captureless source-limit lambda can read this attempt's limit.
    static std::chrono::milliseconds source_limit;
    const auto result = run_past_start("download", [](std::chrono::milliseconds limit) {
        source_limit = limit;
        ShortsLimits limits;
        limits.source = [](double) { return source_limit; };
        return limits;
    });
    ASSERT_FALSE(result);
    // A limit under a minute appears as 0 minutes.
    EXPECT_EQ(result.error(), "원본 다운로드 0분 초과 (네트워크/yt-dlp 응답 없음)");
    EXPECT_TRUE(group_gone("download"));
    EXPECT_FALSE(fs::exists(source()));
    EXPECT_FALSE(current_pid());
    // The reader's report arrived before the job gave up.
    EXPECT_EQ(reports().back().message, "원본 다운로드 · 10.0% · 1.00MiB/s · 00:09 남음");
}

TEST_F(ShortsJob, SourceTimeLimitGrowsWithTheVideo) {
    // It is static so that the captureless lambda can record the minutes it was given.
    static double seen_minutes = -1;
    set("probe.out", R"({"duration":3600})"
                     "\n");
    ShortsLimits limits;
    limits.source = [](double minutes) {
        seen_minutes = minutes;
        return std::chrono::duration_cast<std::chrono::milliseconds>(orvel::testing::kHangLimit);
    };
    ASSERT_TRUE(run(limits));
    // The probe's 3600 s reaches the source-limit function as 60 minutes.
    EXPECT_EQ(seen_minutes, 60);
}

TEST_F(ShortsJob, ClipTimeLimitStopsTheGroupAndRemovesTheSource) {
    set("ffmpeg.sleep", "30");
    const auto result = run_past_start("ffmpeg", [](std::chrono::milliseconds limit) {
        ShortsLimits limits;
        limits.clip = limit;
        return limits;
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "쇼츠 1/3 ffmpeg 변환 5분 초과");
    EXPECT_TRUE(group_gone("ffmpeg"));
    EXPECT_TRUE(tmp_entries().empty());
    // The clip stopped by its limit leaves nothing in the user's folder.
    EXPECT_TRUE(fs::is_empty(out.path()));  // the stopped clip is no clip
}

// Each of the job's tools leaves behind a child that holds its output: the job still
// answers, long before the child would let go, and stops every one of them.
TEST_F(ShortsJob, ToolsThatLeaveChildrenHoldingTheirOutput) {
    for (const std::string kind : {"probe", "download", "ffmpeg", "ffprobe"}) {
        SCOPED_TRACE(kind);
        set(kind + ".stray", "");
        const auto pids = [&] { return orvel::testing::pids_in(bin() / (kind + ".pids")); };
        // The job must answer within 60 s. If it does not, the strays are killed so the test
        // itself ends.
        const auto result = orvel::testing::answered_within(
            std::chrono::seconds(60), [this] { return run(); }, [&] { orvel::testing::kill_all(pids()); });
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(*result, "3개 생성");
        // Strays were recorded, and none of them is still running once the job has answered.
        EXPECT_FALSE(pids().empty());
        EXPECT_EQ(orvel::testing::still_running(pids()), std::vector<pid_t>{});
        orvel::testing::kill_all(pids());
        fs::remove(bin() / (kind + ".stray"));
    }
}

TEST_F(ShortsJob, CancelDuringSourceDownloadFailsTheJob) {
    set("download.sleep", "30");
    std::thread canceller([this] {
        // Registered, and the script is past writing its process id.
        while (!current_pid() || read_file(bin() / "download.pid").empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto cancelled = cancel_download();
        EXPECT_TRUE(cancelled && *cancelled);
    });
    const auto result = run();
    canceller.join();
    ASSERT_FALSE(result);
    // A cancelled download is reported like any abnormal exit code.
    EXPECT_EQ(result.error(), "원본 다운로드 실패: 엔진 종료 코드 비정상");
    EXPECT_TRUE(tmp_entries().empty());  // the partial file too
    EXPECT_TRUE(group_gone("download"));
}

// The source download stays cancellable after yt-dlp's own process has ended, while its
// last line is still being read: the cancel answers true and the job ends there.
TEST_F(ShortsJob, CancelWhileTheSourcesLastOutputIsReadEndsTheJob) {
    set("download.out", "[download]  10.0% of 10.00MiB at 1.00MiB/s ETA 00:09\n");
    orvel::testing::Gate gate;
    // The download progress emit passes the gate. The job is held inside that emit until
    // gate.open, while the test waits for yt-dlp's own process to end and then cancels.
    app.on_emit = [&](std::string_view, const std::string& payload) {
        if (payload.find("원본 다운로드 ·") != std::string::npos) gate.pass();
    };
    Result<std::string> result = std::string();
    std::thread job([&] { result = run(); });
    ASSERT_TRUE(orvel::testing::eventually([&] { return gate.reached(); }));
    const pid_t yt_dlp = std::stoi(read_file(bin() / "download.pid"));
    ASSERT_TRUE(orvel::testing::eventually([&] { return !orvel::testing::running(yt_dlp); }));
    const auto cancelled = cancel_download();
    gate.open();
    job.join();
    ASSERT_TRUE(cancelled.ok()) << cancelled.error();
    EXPECT_TRUE(*cancelled);
    EXPECT_EQ(result.error(), "원본 다운로드 실패: 엔진 종료 코드 비정상");
    EXPECT_TRUE(calls("ffmpeg").empty());
    EXPECT_TRUE(tmp_entries().empty());
}

TEST_F(ShortsJob, CancelDuringProbeOrClipFindsNothingToStop) {
    // Each stand-in waits until the cancel has been tried while it runs.
    set("probe.hold", "");
    set("ffmpeg.hold", "");
    opts.shorts_count = 1;
    std::vector<bool> answers;
    std::thread canceller([&] {
        for (const std::string kind : {"probe", "ffmpeg"}) {
            orvel::testing::eventually([&] { return fs::exists(bin() / (kind + ".pid")); });
            const auto cancelled = cancel_download();
            answers.push_back(cancelled && *cancelled);
            fs::remove(bin() / (kind + ".hold"));
        }
    });
    const auto result = run();
    canceller.join();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, "1개 생성");
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace orvel
