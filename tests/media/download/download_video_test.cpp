// The download job against stand-in tools.

#include "media/download/download_video.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "media/cancel_download.hpp"
#include "media/current_job.hpp"
#include "media/delivery/deliver_files.hpp"
#include "media/download/convert.hpp"
#include "media/download/download_args.hpp"
#include "media/download/download_job_fixture.hpp"
#include "media/download/job_folder.hpp"
#include "media/download/option_check.hpp"
#include "media/fake_tools.hpp"
#include "media/probe/get_video_info.hpp"
#include "media/shorts/generate_shorts.hpp"
#include "support/eventually.hpp"
#include "support/gate.hpp"
#include "support/processes.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::write_file;

using DownloadJob = testing::DownloadJobTest;

// Split-chapter refusals for premiere and gif ids come before any tool is looked up, so an empty
// FakeTools still yields them. mp4-1080 passes that check and only fails the lookup. yt-dlp alone
// still counts as not installed, and it is never started.
TEST(DownloadJobRefusal, ConversionWithSplitChaptersBeforeAnyLookup) {
    testing::FakeTools none;  // no tools at all
    DownloadOptions o;
    o.split_chapters = true;
    for (const char* id : {"premiere-1080", "premiere-"}) {
        o.format_id = id;
        EXPECT_EQ(download_video(none.app(), o).error(), kPremiereSplitRefusal) << id;
    }
    o.format_id = "gif";
    EXPECT_EQ(download_video(none.app(), o).error(), kGifSplitRefusal);
    o.format_id = "mp4-1080";
    EXPECT_EQ(download_video(none.app(), o).error(), kNotInstalledMessage);
    testing::FakeTools only_yt_dlp;
    only_yt_dlp.install("yt-dlp");
    EXPECT_EQ(download_video(only_yt_dlp.app(), o).error(), kNotInstalledMessage);
    EXPECT_FALSE(only_yt_dlp.ran("yt-dlp"));
}

// What the page refuses, refused for every caller before any tool is looked up: with no tool
// installed, an accepted record gets as far as the lookup.
TEST(DownloadJobRefusal, RatesAndGifSettingsNoRunCanMakeGood) {
    // An accepted row is recognised by getting as far as kNotInstalledMessage. The rate must give
    // at least one byte a second: "0.001K" passes, while "0.0000001" rounds to nothing. GIF fps
    // must lie in 5 to 30 and width in 120 to 1280; 0 means the defaults.
    testing::FakeTools none;
    const struct {
        const char* format_id;
        const char* rate;
        std::uint32_t fps, width;
        const char* refusal;  // nullptr: accepted
    } cases[] = {
        {"mp4-720", "0", 0, 0, kRateLimitRefusal.data()},
        {"mp4-720", " 0.0000001 ", 0, 0, kRateLimitRefusal.data()},  // rounds to no byte
        {"mp4-720", "500k", 0, 0, kRateLimitRefusal.data()},         // reaches yt-dlp as 500kM
        {"mp4-720", "1e3", 0, 0, kRateLimitRefusal.data()},
        {"mp4-720", "-1", 0, 0, kRateLimitRefusal.data()},
        {"mp4-720", "1.", 0, 0, kRateLimitRefusal.data()},
        {"mp4-720", "\xef\xbc\x91", 0, 0, kRateLimitRefusal.data()},  // a full-width digit
        {"mp4-720", "", 0, 0, nullptr},
        {"mp4-720", " 1.5 ", 0, 0, nullptr},
        {"mp4-720", "500K", 0, 0, nullptr},
        {"mp4-720", "2M", 0, 0, nullptr},  // the page's own unit, typed with its letter
        {"mp4-720", "1G", 0, 0, nullptr},
        {"mp4-720", "0.001K", 0, 0, nullptr},  // a byte a second
        {"gif", "", 0, 0, nullptr},            // the defaults, 15 fps and 480 px
        {"gif", "", 5, 120, nullptr},
        {"gif", "", 30, 1280, nullptr},
        {"gif", "", 60, 480,
         "GIF 프레임 속도(FPS)는 5에서 30 사이로 지정해주세요 (지정한 값: 60). GIF는 프레임 간격을 1/100초 단위로 "
         "적어, 더 빠른 GIF는 원본보다 느리게 재생됩니다."},
        {"gif", "", 4, 480, "GIF 프레임 속도(FPS)는 5에서 30 사이로"},
        {"gif", "", 31, 480, "GIF 프레임 속도(FPS)는 5에서 30 사이로"},
        {"gif", "", 15, 119, "GIF 너비는 120에서 1280 픽셀 사이로 지정해주세요 (지정한 값: 119)."},
        {"gif", "", 15, 1281, "GIF 너비는 120에서 1280 픽셀 사이로 지정해주세요 (지정한 값: 1281)."},
        {"mp4-720", "", 1000, 5000, nullptr},  // the other kinds never read them
    };
    for (const auto& c : cases) {
        // Names the id, the bracketed rate and both GIF numbers, so a blank or spaced rate is
        // visible in a failure.
        SCOPED_TRACE(std::string(c.format_id) + " [" + c.rate + "] " + std::to_string(c.fps) + " " +
                     std::to_string(c.width));
        DownloadOptions o;
        o.format_id = c.format_id;
        o.rate_limit = c.rate;
        o.gif_fps = c.fps;
        o.gif_width = c.width;
        const auto r = download_video(none.app(), o);
        ASSERT_FALSE(r.ok());
        if (c.refusal == nullptr) {
            EXPECT_EQ(r.error(), kNotInstalledMessage);
        } else {
            // Compared by prefix, so a row may give only the start of a refusal whose tail holds
            // the value entered.
            EXPECT_TRUE(r.error().starts_with(c.refusal)) << r.error();
        }
    }
}

// Four stdout lines give five events. The "[generic]" line gives none. The line ending in "\r\n"
// still parses. The part line sets current_part 2, and the merge keeps it. The job's own closing
// event is at 100 percent.
TEST_F(DownloadJob, Mp4RunReportsProgressAndFinishes) {
    auto o = options("mp4-720");
    o.split_chapters = true;
    downloads("clip.mp4", o);
    tools.script("yt-dlp", "stdout",
                 "[generic] Extracting URL\n"
                 "[download]   5.0% of ~ 10.00MiB at 2.00MiB/s ETA 00:05\r\n"
                 "[download] Downloading item 2 of 3\n"
                 "[download]  50.0% of 10.00MiB at 2.00MiB/s ETA 00:02\n"
                 "[Merger] Merging formats into \"clip.mp4\"\n");
    auto r = run(o);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "ok");
    const auto e = events();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(
        tools.events[0].second,
        R"({"percent":5.0,"speed":"2.00MiB/s","eta":"00:05","total_size":"10.00MiB","status":"downloading","message":"","current_part":0,"total_parts":0})");
    EXPECT_EQ(e[1]["message"], "파트 2/3 시작");
    EXPECT_EQ(e[1]["current_part"], 2);
    EXPECT_EQ(e[2]["percent"], 50.0);
    EXPECT_EQ(e[2]["total_parts"], 3);
    EXPECT_EQ(e[3]["status"], "merging");
    EXPECT_EQ(e[3]["current_part"], 2);
    EXPECT_EQ(
        tools.events[4].second,
        R"({"percent":100.0,"speed":"","eta":"","total_size":"","status":"finished","message":"완료!","current_part":0,"total_parts":0})");

    const auto argv = tools.argv("yt-dlp");
    const auto at = [&](const std::string& word) { return std::find(argv.begin(), argv.end(), word); };
    ASSERT_NE(at("--print-to-file"), argv.end());
    // The file name is the second word after "--print-to-file", because the print template comes
    // between them.
    const std::string fp_file = *(at("--print-to-file") + 2);
    // Named beside yt-dlp's output folder, in the job's own: no temporary folder's path
    // goes through yt-dlp's templates, and no output can take its name.
    EXPECT_EQ(fp_file, "../orvelydl-fp.txt");
    EXPECT_EQ(*(at("--ffmpeg-location") + 1), tools.bins().string());
    EXPECT_EQ(*(at("-o") + 1), kMainFileTemplate);
    ASSERT_NE(at("--split-chapters"), argv.end());
    EXPECT_EQ(*(at("--split-chapters") + 2), std::string("chapter:") + kChapterFileTemplate);
    // Only the downloaded file reaches the save folder, the final-path file and job folder do not,
    // and the current pid is cleared at the end.
    EXPECT_EQ(names_in(out), std::set<std::string>{"clip.mp4"});
    EXPECT_EQ(argv.back(), "https://v/1");
    EXPECT_EQ(argv[argv.size() - 2], "--");
    EXPECT_TRUE(temp_is_empty());
    EXPECT_EQ(current_pid(), std::nullopt);
}

TEST_F(DownloadJob, FailureTexts) {
    std::string five_hundred;
    std::string last_300;
    for (int i = 1; i <= 500; ++i) {
        five_hundred += "ERROR line " + std::to_string(i) + "\n";
        if (i > 200) last_300 += (i > 201 ? "\n" : "") + std::string("ERROR line ") + std::to_string(i);
    }
    const struct {
        const char* exit_code;
        std::string err;
        std::string error;
    } cases[] = {
        {"1", five_hundred, last_300},
        {"2", "", "다운로드 실패 (출력 없음)"},
        {"2", " \n\t\n", "다운로드 실패 (출력 없음)"},
        {"1", "  ERROR: spaced \r\n", "  ERROR: spaced "},
        // An uncaught exception: only its own line says what is wrong.
        {"1",
         "[Cookies] Extracting cookies from chrome\nTraceback (most recent call last):\n  File \"/usr/bin/yt-dlp\", "
         "line 8, in <module>\n    sys.exit(main())\nFileNotFoundError: could not find chrome cookies database\r\n\n",
         "FileNotFoundError: could not find chrome cookies database"},
        {"1", "ERROR: no Traceback (most recent call last): here\nmore\n",
         "ERROR: no Traceback (most recent call last): here\nmore"},
        // Only a carriage return before a line feed is dropped.
        {"1", "ERROR: first\r\nERROR: unterminated\r", "ERROR: first\nERROR: unterminated\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.substr(0, 40));
        tools.script("yt-dlp", "exit", c.exit_code);
        tools.script("yt-dlp", "stderr", c.err);
        // Each row scripts a fresh partial download in the job folder. A failure keeps it there
        // for a resume, while the final-path file goes and the save folder stays empty.
        const auto partial = downloads("kept.part", "premiere-720");
        auto r = run(options("premiere-720"));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.error);
        EXPECT_TRUE(std::filesystem::exists(partial));  // partial files stay for a resume
        EXPECT_TRUE(std::filesystem::is_empty(out));
        EXPECT_TRUE(no_final_path_file());
        // Even for a premiere id, a failed download never reaches the conversion.
        EXPECT_FALSE(tools.ran("ffmpeg"));
    }
    // Stderr-only runs produce no progress events.
    EXPECT_TRUE(events().empty());
}

// A run that reports no file has delivered nothing that could be checked: no kind
// answers "ok" for it, and nothing is left behind.
TEST_F(DownloadJob, MissingFinalPath) {
    // Conversion kinds share this text with their own name between its two halves; the plain
    // download has its own text.
    const std::string no_path = "다운로드 결과 파일 경로를 확인할 수 없어 ";
    const std::string retry =
        " 변환을 진행할 수 없습니다. (같은 영상을 이미 받았다면 기존 파일을 지우고 다시 시도해주세요)";
    const std::pair<const char*, std::string> cases[] = {
        {"premiere-720", no_path + "ProRes" + retry},
        {"gif", no_path + "GIF" + retry},
        {"mp4-720", "다운로드 결과 파일 경로를 확인할 수 없어 저장하지 않았습니다. 다시 시도해주세요."},
    };
    for (const auto& [format_id, error] : cases) {
        SCOPED_TRACE(format_id);
        // The final-path file holds only blank lines. The stray file yt-dlp created is neither
        // delivered nor left in the temporary folder.
        tools.script("yt-dlp", "final", "\n  \n");
        tools.script("yt-dlp", "creates", "files/stray.mp4\n");
        EXPECT_EQ(run(options(format_id)).error(), error);
        EXPECT_TRUE(temp_is_empty());
        EXPECT_TRUE(std::filesystem::is_empty(out));
    }
    EXPECT_FALSE(tools.ran("ffmpeg"));
    EXPECT_TRUE(messages().empty());
}

TEST_F(DownloadJob, GifConversion) {
    auto o = options("gif");
    o.gif_fps = 10;
    o.gif_width = 320;
    // The source name has two dots; the GIF replaces only the last extension, giving
    // "lecture.ko.gif".
    const auto source = downloads("lecture.ko.mp4", o);
    tools.script("ffmpeg", "bytes", "2048");
    auto r = run(o);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(
        tools.argv("ffmpeg"),
        (std::vector<std::string>{"-y", "-i", source.string(), "-vf", "fps=10,scale=320:-1:flags=lanczos", "-loop", "0",
                                  "-f", "gif", (source.parent_path() / "lecture.ko.gif.part").string()}));
    EXPECT_EQ(names_in(out), std::set<std::string>{"lecture.ko.gif"});
    EXPECT_TRUE(temp_is_empty());
    EXPECT_EQ(messages(), (std::vector<std::string>{"converting|GIF 변환 중 (ffmpeg)...", "finished|완료!"}));

    // A failed GIF is no finished file: the download alone reaches the folder.
    std::filesystem::remove(out / "lecture.ko.gif");
    // The second run uses options("gif") with fps and width left at 0, which the last check shows
    // become 15 and 480.
    downloads("lecture.ko.mp4", "gif");
    tools.script("ffmpeg", "exit", "1");
    tools.script("ffmpeg", "stderr", "Input #0\nInvalid data found when processing input\n");
    r = run(options("gif"));
    // The error carries only the last line of ffmpeg's stderr.
    EXPECT_EQ(r.error(), "GIF 변환 실패: Invalid data found when processing input");
    EXPECT_EQ(names_in(out), std::set<std::string>{"lecture.ko.mp4"});
    EXPECT_TRUE(temp_is_empty());
    EXPECT_EQ(tools.argv("ffmpeg")[4], "fps=15,scale=480:-1:flags=lanczos");
}

TEST_F(DownloadJob, ProresConversion) {
    auto o = options("premiere-720");
    o.duration_seconds = 118;
    const auto source = downloads("lecture.ko.mp4", o);
    // A job folder and a stale ".part" from an earlier run already exist; the conversion
    // overwrites the stale file rather than failing on it.
    std::filesystem::create_directory(job_folder_path(app.temp_dir, o));
    std::filesystem::permissions(job_folder_path(app.temp_dir, o), std::filesystem::perms::owner_all);
    std::filesystem::create_directory(source.parent_path());
    write_file(source.parent_path() / "lecture.ko.mov.part", "stale");
    write_file(out / "lecture.ko.mov", "older result");
    tools.script("ffprobe", "stdout", " 120.5\n");
    // The download plays as long as the page said, near enough.
    tools.script("ffprobe", "json",
                 R"({"streams":[{"codec_type":"video"},{"codec_type":"audio"}],"format":{"duration":"120.5"}})");
    // Only out_time lines report. 00:01:00.25 is 60.25 s of 120.5 s, so 50 percent. 00:03:00
    // passes the duration and is shown as 100 but reported as 99.9.
    tools.script("ffmpeg", "stdout", "out_time_ms=1\nout_time=00:01:00.250000\nprogress=continue\nout_time=00:03:00\n");
    tools.script("ffmpeg", "bytes", "2048");
    auto r = run(o);
    ASSERT_TRUE(r.ok()) << r.error();
    // The older .mov in the save folder is replaced by the new 2048-byte result.
    EXPECT_EQ(std::filesystem::file_size(out / "lecture.ko.mov"), 2048u);  // a conversion replaces its result
    EXPECT_EQ(names_in(out), std::set<std::string>{"lecture.ko.mov"});
    EXPECT_TRUE(temp_is_empty());
    EXPECT_EQ(tools.argv("ffprobe"), (std::vector<std::string>{"-v", "error", "-show_entries", "format=duration", "-of",
                                                               "default=nw=1:nk=1", source.string()}));
    EXPECT_EQ(
        tools.argv("ffmpeg"),
        (std::vector<std::string>{"-y", "-i", source.string(), "-c:v", "prores_ks", "-profile:v", "3", "-pix_fmt",
                                  "yuv422p10le", "-c:a", "pcm_s16le", "-ar", "48000", "-progress", "pipe:1", "-nostats",
                                  "-f", "mov", (source.parent_path() / "lecture.ko.mov.part").string()}));
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "converting|Premiere용 ProRes 변환 시작...",
                              "converting|Premiere용 ProRes 변환 중 · 50%",
                              "converting|Premiere용 ProRes 변환 중 · 100%",
                              "finished|완료!",
                          }));
    // The percent is exact, not rounded to the whole number the message shows.
    EXPECT_NEAR(events()[1]["percent"].get<double>(), 60.25 / 120.5 * 100, 1e-9);
    EXPECT_EQ(events()[2]["percent"], 99.9);
    EXPECT_EQ(current_pid(), std::nullopt);
}

// Without duration_seconds, progress shows the out_time cut to whole seconds and a fixed 99
// percent.
TEST_F(DownloadJob, ProresWithoutDurationReportsTimes) {
    downloads("a.mp4", "premiere-");
    tools.script("ffmpeg", "stdout", "out_time=00:01:05.500000\n");
    tools.script("ffmpeg", "bytes", "1025");
    ASSERT_TRUE(run(options("premiere-")).ok());
    EXPECT_EQ(messages()[1], "converting|Premiere용 ProRes 변환 중 · 00:01:05");
    EXPECT_EQ(events()[1]["percent"], 99);
    // Word 24 of yt-dlp's arguments is the -f selector, so the bare "premiere-" downloads "best".
    EXPECT_EQ(tools.argv("yt-dlp")[std::size_t(24)], "best");  // "premiere-" alone downloads "best"
}

// Exit code 0 still fails in the first two rows. Each error ends with ffmpeg's last stderr line: a
// "\r\n" loses its carriage return, but a lone trailing "\r" stays.
TEST_F(DownloadJob, ProresFailures) {
    const struct {
        const char* exit_code;
        const char* bytes;  // nullptr: no work file
        const char* err;
        const char* error;
    } cases[] = {
        {"0", "1024", "frame=1\nlast words\n", "ProRes 변환 실패 (원본 파일은 그대로 남아 있음): last words"},
        {"0", nullptr, "", "ProRes 변환 실패 (원본 파일은 그대로 남아 있음): "},
        {"1", "4096", "Conversion failed!\r\n", "ProRes 변환 실패 (원본 파일은 그대로 남아 있음): Conversion failed!"},
        {"1", "4096", "frame=1\r\nunterminated\r", "ProRes 변환 실패 (원본 파일은 그대로 남아 있음): unterminated\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Removes the download delivered by the previous row, so each row starts with only the
        // older .mov in the folder.
        std::filesystem::remove(out / "v.mp4");
        downloads("v.mp4", "premiere-1080");
        write_file(out / "v.mov", "older result");
        tools.script("ffmpeg", "exit", c.exit_code);
        tools.script("ffmpeg", "stderr", c.err);
        // Clears the previous row's byte count, so the nullptr row really has no work file.
        std::filesystem::remove(tools.bins() / "ffmpeg.bytes");
        if (c.bytes) tools.script("ffmpeg", "bytes", c.bytes);
        EXPECT_EQ(run(options("premiere-1080")).error(), c.error);
        // The download is finished and reaches the folder; the work file does not.
        EXPECT_EQ(names_in(out), (std::set<std::string>{"v.mov", "v.mp4"}));
        EXPECT_EQ(testing::read_file(out / "v.mov"), "older result");
        EXPECT_TRUE(temp_is_empty());
    }
}

TEST_F(DownloadJob, ResultThatCannotBePutInPlaceLeavesTheFolderAsItWas) {
    // An empty folder of the result's name, which a removal would take away, makes the
    // move itself fail; the finished files wait in the job's folder.
    const auto source = downloads("v.mp4", "premiere-720");
    // A folder named like the result blocks the move; the error quotes the target path and the
    // system's message.
    std::filesystem::create_directory(out / "v.mov");
    tools.script("ffmpeg", "bytes", "2048");
    EXPECT_EQ(
        run(options("premiere-720")).error(),
        "받은 파일을 저장 폴더로 옮기지 못해 저장 폴더는 받기 전 그대로입니다. " + (out / "v.mov").string() +
            " (Is a directory (os error 21))");
    EXPECT_TRUE(std::filesystem::is_directory(out / "v.mov"));
    EXPECT_EQ(names_in(out), std::set<std::string>{"v.mov"});
    // The converted file stays in the job's output folder, not the save folder.
    EXPECT_EQ(std::filesystem::file_size(job_out("premiere-720") / "v.mov"), 2048u);
}

// A run killed while it delivered left a staging file nobody holds: a retry a moment later
// into the same folder takes it away.
TEST_F(DownloadJob, AKilledRunsStagingFileGoesWithTheNextRun) {
    const auto left = staging_name(out);
    write_file(left, "106 MB, once");
    // Puts the next run a moment after the leftover staging file was written; after that run only
    // the new download remains.
    std::this_thread::sleep_for(2s);
    downloads("clip.mp4");
    ASSERT_TRUE(run(options("mp4-720")).ok());
    EXPECT_EQ(names_in(out), std::set<std::string>{"clip.mp4"});
}

TEST_F(DownloadJob, ProresSourceGone) {
    // The reported final path names a file yt-dlp never created, so the conversion stops before
    // ffmpeg with no events.
    tools.script("yt-dlp", "final", (job_out("premiere-720") / "vanished.mp4").string());
    EXPECT_EQ(run(options("premiere-720")).error(), "변환할 원본 파일을 찾을 수 없습니다");
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(tools.ran("ffmpeg"));
}

TEST_F(DownloadJob, PartCountersStartAfreshForEveryDownload) {
    downloads("playlist.mp4");
    tools.script("yt-dlp", "stdout",
                 "[download] Downloading item 2 of 3\n[download]  50.0% of 10.00MiB at 2.00MiB/s ETA 00:02\n");
    ASSERT_TRUE(run(options("mp4-720")).ok());
    ASSERT_EQ(events()[1]["total_parts"], 3);
    tools.events.clear();
    downloads("single.mp4");
    // The second run prints no part line, so its counters read 0 of 0, not the 2 of 3 from before.
    tools.script("yt-dlp", "stdout", "[download]  50.0% of 10.00MiB at 2.00MiB/s ETA 00:02\n");
    ASSERT_TRUE(run(options("mp4-720")).ok());
    const auto e = events();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0]["percent"], 50.0);
    EXPECT_EQ(e[0]["current_part"], 0);
    EXPECT_EQ(e[0]["total_parts"], 0);
}

TEST_F(DownloadJob, InvalidUtf8DoesNotEndTheProgressReader) {
    tools.script(
        "yt-dlp", "stdout",
        "[download]  1.0% of 1MiB at 1MiB/s ETA 00:01\nbad \xff line\n[download]  2.0% of 1MiB at 1MiB/s ETA 00:01\n");
    downloads("clip.webm", "webm");
    ASSERT_TRUE(run(options("webm")).ok());
    EXPECT_EQ(messages(), (std::vector<std::string>{"downloading|", "downloading|", "finished|완료!"}));
}

TEST_F(DownloadJob, TextHoldingNulStartsNothing) {
    // Built with an explicit length, so the NUL stays inside the text instead of ending it.
    const std::string nul("a\0b", 3);
    const struct {
        const char* field;
        std::function<void(DownloadOptions&)> set;
    } cases[] = {
        {"url", [&](DownloadOptions& o) { o.url += nul; }},
        {"output_dir", [&](DownloadOptions& o) { o.output_dir += nul; }},
        {"subtitle_langs",
         [&](DownloadOptions& o) {
             o.subtitles_enabled = true;
             o.subtitle_langs = nul;
         }},
        {"rate_limit", [&](DownloadOptions& o) { o.rate_limit = nul; }},
        {"cookies_browser", [&](DownloadOptions& o) { o.cookies_browser = nul; }},
        {"download_section", [&](DownloadOptions& o) { o.download_section = nul; }},
    };
    for (const auto& c : cases) {
        auto o = options("mp4-720");
        c.set(o);
        auto r = run(o);
        ASSERT_FALSE(r.ok()) << c.field;
        // Each field with a NUL is refused with the same text before yt-dlp is started, and no
        // event is sent.
        EXPECT_EQ(r.error(), kNulArgumentText) << c.field;
        EXPECT_FALSE(tools.ran("yt-dlp")) << c.field;
    }
    EXPECT_TRUE(events().empty());
}

template <class T>
std::string error_of(const Result<T>& r) {
    // A success becomes the text "succeeded", so it shows up plainly against the expected error.
    return r ? "succeeded" : r.error();
}

// With SIGCHLD ignored the kernel discards every child's status: each step that waits
// must fail with the system's message, never read the lost status as a success.
TEST_F(DownloadJob, EveryStepFailsWhenItsWaitFails) {
    // Every step but kill must give this system message unchanged; kill gives it after its own
    // prefix.
    const std::string no_child = "No child processes (os error 10)";
    const auto video = out / "v.mp4";
    const struct {
        const char* step;
        std::function<std::string()> run;
        std::string error;
    } cases[] = {
        {"download", [&] { return error_of(run(options("mp4-720"))); }, no_child},
        {"probe", [&] { return error_of(get_video_info(app, "https://v/1")); }, no_child},
        {"gif", [&] { return error_of(convert_to_gif(app, video.string(), tools.bins() / "ffmpeg", 0, 0)); }, no_child},
        {"prores", [&] { return error_of(convert_to_prores(app, video.string(), tools.bins() / "ffmpeg", 0)); },
         no_child},
        {"shorts",
         [&] {
             ShortsOptions o;
             o.url = "https://v/1";
             return error_of(generate_shorts(app, o));
         },
         no_child},
        {"kill",
         [&] {
             // A group id above any pid the kernel gives out: nothing is signalled.
             set_current_pid(2'000'000'000);
             return error_of(cancel_download());
         },
         "kill 실행 실패: " + no_child},
    };
    // The shorts job asks for every tool before it runs one.
    if (!std::filesystem::exists(tools.bins() / "ffprobe")) tools.install("ffprobe");
    // Each tool exits with 1, so a step could only report success by taking the lost status for a
    // clean exit.
    tools.script("yt-dlp", "exit", "1");
    tools.script("ffmpeg", "exit", "1");
    tools.script("ffmpeg", "bytes", "2048");
    // Child signals stay ignored for the rest of the test, so every case runs under them.
    testing::ChildSignalIgnored ignored;
    for (const auto& c : cases) {
        // Rewritten before every step, so each step's check of the downloaded file and the older
        // result stands on its own.
        write_file(video, "media");
        write_file(out / "v.mov", "older result");
        EXPECT_EQ(c.run(), c.error) << c.step;
        EXPECT_TRUE(std::filesystem::exists(video)) << c.step << ": the downloaded file stays";
        EXPECT_EQ(testing::read_file(out / "v.mov"), "older result") << c.step;
    }
    // No step, whatever it did, may announce a finished job.
    for (const auto& e : events()) EXPECT_NE(e["status"], "finished");
}

TEST_F(DownloadJob, CancelStopsAYtDlpThatIgnoresTerm) {
    downloads("partial.mp4");
    tools.script("yt-dlp", "hold", "");
    Result<std::string> result = std::string();
    std::thread job([&] { result = run(options("mp4-720")); });
    // The cancel needs a registered pid; without one it would have nothing to signal.
    ASSERT_TRUE(testing::eventually([] { return current_pid().has_value(); }));
    // Cancel only once the stand-in ignores TERM, so that the KILL is what ends it.
    testing::eventually([&] { return std::filesystem::exists(tools.bins() / "yt-dlp.holding"); });
    auto cancelled = cancel_download();
    job.join();
    ASSERT_TRUE(cancelled.ok()) << cancelled.error();
    EXPECT_TRUE(*cancelled);
    // The job ends with an error, and unlike a failed download the cancelled run leaves no partial
    // file or job folder behind.
    EXPECT_EQ(result.error(), "held");
    EXPECT_EQ(current_pid(), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_empty(out));
    EXPECT_TRUE(temp_is_empty());
}

// A cancel during a conversion leaves the save folder as it was: the download that was to
// be converted does not reach it in the result's place.
TEST_F(DownloadJob, CancelDuringAConversionSavesNothing) {
    const struct {
        const char* format_id;
        const char* error;
    } cases[] = {
        {"premiere-720", "ProRes 변환이 취소되었습니다"},
        {"gif", "GIF 변환이 취소되었습니다"},
    };
    // A file the user already had must come through both cancels unchanged.
    write_file(out / "earlier.mp4", "the user's");
    tools.script("ffmpeg", "hold", "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format_id);
        downloads("v.mp4", c.format_id);
        // Removes the previous row's marker, so the wait sees this row's ffmpeg holding.
        std::filesystem::remove(tools.bins() / "ffmpeg.holding");
        Result<std::string> result = std::string();
        std::thread job([&] { result = run(options(c.format_id)); });
        // Cancelled only once ffmpeg ignores TERM, so that the kill signal is what ends it, and
        // once the job has registered it: the tool may be under way before the job has its id.
        ASSERT_TRUE(testing::eventually([&] {
            return std::filesystem::exists(tools.bins() / "ffmpeg.holding") && current_pid().has_value();
        }));
        auto cancelled = cancel_download();
        // A cancel that missed would leave ffmpeg waiting for ever.
        if (!cancelled.ok() || !*cancelled) testing::kill_all(testing::pids_in(tools.bins() / "ffmpeg.pids"));
        job.join();
        ASSERT_TRUE(cancelled.ok()) << cancelled.error();
        EXPECT_TRUE(*cancelled);
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(names_in(out), std::set<std::string>{"earlier.mp4"});
        EXPECT_EQ(testing::read_file(out / "earlier.mp4"), "the user's");
        EXPECT_TRUE(temp_is_empty());
        EXPECT_EQ(current_pid(), std::nullopt);
    }
}

// A registered run stays cancellable after the tool's own process has ended, while its
// last output is still being read: the cancel answers true and the job ends with it.
TEST_F(DownloadJob, CancelWhileTheLastOutputIsReadEndsTheJob) {
    const struct {
        const char* format_id;
        const char* tool;
        const char* line;
        const char* report;  // in the report that the line gives
        const char* error;
    } cases[] = {
        {"mp4-720", "yt-dlp", "[download]  50.0% of 10.00MiB at 1.00MiB/s ETA 00:05\n", "\"downloading\"",
         "다운로드 실패 (출력 없음)"},
        {"premiere-720", "ffmpeg", "out_time=00:00:01.000000\n", "ProRes 변환 중", "ProRes 변환이 취소되었습니다"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        // A fresh FakeTools for each row, so no events, pid files or scripts carry over.
        testing::FakeTools fresh;
        for (const char* t : {"yt-dlp", "ffmpeg", "ffprobe"}) fresh.install(t);
        fresh.script("ffprobe", "json", testing::kPlayable);
        AppHandle job_app = fresh.app();
        const auto o = [&] {
            auto opts = options(c.format_id);
            opts.output_dir = (fresh.dir / "out").string();
            return opts;
        }();
        const auto file = job_folder_path(job_app.temp_dir, o) / kJobOutputDir / "v.mp4";
        fresh.script("yt-dlp", "creates", std::string(kJobOutputDir) + "/v.mp4\n");
        fresh.script("yt-dlp", "final", "mp4a.40.2\t" + file.string() + "\n");
        fresh.script("ffmpeg", "bytes", "2048");
        fresh.script(c.tool, "stdout", c.line);
        // The report of the tool's last line is held until the test has cancelled.
        testing::Gate gate;
        // The callback holds the job inside the report of the tool's last line, until the test
        // opens the gate.
        job_app.on_emit = [&](std::string_view, const std::string& payload) {
            if (payload.find(c.report) != std::string::npos) gate.pass();
        };
        Result<std::string> result = std::string();
        std::thread job([&] { result = download_video(job_app, o); });
        ASSERT_TRUE(testing::eventually([&] { return gate.reached(); }));
        const auto pids = testing::pids_in(fresh.bins() / (std::string(c.tool) + ".pids"));
        ASSERT_FALSE(pids.empty());
        // Cancels only once the tool's process has exited, so the cancel lands while the job is
        // still reading.
        ASSERT_TRUE(testing::eventually([&] { return !testing::running(pids.front()); }));
        auto cancelled = cancel_download();
        gate.open();
        job.join();
        ASSERT_TRUE(cancelled.ok()) << cancelled.error();
        EXPECT_TRUE(*cancelled);
        EXPECT_EQ(result.error(), c.error);
        // Neither the save folder nor the temporary folder keeps anything from the cancelled run.
        EXPECT_TRUE(std::filesystem::is_empty(fresh.dir / "out"));
        EXPECT_TRUE(std::filesystem::is_empty(fresh.dir / "tmp"));
        EXPECT_EQ(current_pid(), std::nullopt);
    }
}

}  // namespace
}  // namespace orvel
