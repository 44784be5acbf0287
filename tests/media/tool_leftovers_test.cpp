// The commands that run yt-dlp, ffmpeg and ffprobe, against stand-ins that leave behind a
// child holding their output (tests/fixtures/tools/fake-tool with a ".stray" file), or
// that never end: each call answers within its limits and the stop's grace, and nothing
// that a stand-in started still runs afterwards.

#include <gtest/gtest.h>

#include <functional>

#include "base/tool_run.hpp"
#include "media/current_job.hpp"
#include "media/download/download_job_fixture.hpp"
#include "media/media_check.hpp"
#include "media/probe/get_video_info.hpp"
#include "support/processes.hpp"
#include "tools/check_yt_dlp_update.hpp"

namespace orvel {
namespace {

using namespace std::chrono_literals;

// Each stand-in's child would hold its output for ten minutes; every call here is done,
// on a busy machine too, long before this.
constexpr auto kBound = 60s;

class ToolLeftovers : public testing::DownloadJobTest {
protected:
    std::vector<pid_t> pids() const {
        std::vector<pid_t> all;
        for (const char* t : {"yt-dlp", "ffmpeg", "ffprobe"}) {
            const auto some = testing::pids_in(tools.bins() / (std::string(t) + ".pids"));
            all.insert(all.end(), some.begin(), some.end());
        }
        return all;
    }
    void forget_runs() {
        for (const char* t : {"yt-dlp", "ffmpeg", "ffprobe"}) {
            for (const char* what : {".pids", ".stray", ".stdout"})
                std::filesystem::remove(tools.bins() / (t + std::string(what)));
        }
    }
    std::string answer_of(const std::function<std::string()>& call) {
        return testing::answered_within(kBound, call, [this] { testing::kill_all(pids()); });
    }
};

template <class T>
std::string answer_text(const Result<T>& r) {
    return r ? "answered" : r.error();
}

TEST_F(ToolLeftovers, EveryRunEndsWhatItsToolLeftBehind) {
    app.settings.yt_dlp_release_api_url = "http://127.0.0.1:9/";
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> strays;  // tool, "deaf" for one that ignores TERM
        std::string format_id;                                    // empty: not a download
        std::function<std::string()> call;
        std::string answer;
    } cases[] = {
        {"video probe",
         {{"yt-dlp", ""}},
         "",
         [&] {
             tools.script("yt-dlp", "stdout",
                          R"({"title":"t"})"
                          "\n");
             auto info = get_video_info(app, "https://v/1");
             return info ? info->title : info.error();
         },
         "t"},
        {"version check",
         {{"yt-dlp", "deaf"}},
         "",
         [&] {
             tools.script("yt-dlp", "stdout", "2023.01.01\n");
             auto status = check_yt_dlp_update(app);
             return status ? status->current_version : status.error();
         },
         "깃허브 API 요청 실패"},
        {"download", {{"yt-dlp", "deaf"}}, "mp4-720", {}, "ok"},
        {"the checks of the download", {{"ffprobe", ""}}, "mp4-720", {}, "ok"},
        {"ProRes with its duration query", {{"ffprobe", "deaf"}, {"ffmpeg", ""}}, "premiere-720", {}, "ok"},
        {"GIF", {{"ffmpeg", "deaf"}}, "gif", {}, "ok"},
    };
    tools.script("ffmpeg", "bytes", "2048");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        forget_runs();
        for (const auto& [tool, how] : c.strays) tools.script(tool, "stray", how);
        std::function<std::string()> call = c.call;
        if (!c.format_id.empty()) {
            downloads("v" + std::to_string(++n) + ".mp4", c.format_id);
            call = [&] {
                auto r = run(options(c.format_id));
                return r ? *r : r.error();
            };
        }
        const std::string answer = answer_of(call);
        EXPECT_TRUE(answer.starts_with(c.answer)) << answer;
        for (const auto& [tool, how] : c.strays)
            EXPECT_TRUE(tools.ran(tool) || std::filesystem::exists(tools.bins() / (tool + ".json-argv"))) << tool;
        EXPECT_EQ(testing::still_running(pids()), std::vector<pid_t>{});
        testing::kill_all(pids());
    }
}

// A media check whose ffprobe ignores the terminate signal and never ends is stopped at its
// limit, with the child it left, whether that child obeys the signal or not.
TEST_F(ToolLeftovers, MediaCheckThatNeverEndsIsStoppedAtItsLimit) {
    for (const char* how : {"", "deaf"}) {
        SCOPED_TRACE(how);
        forget_runs();
        tools.script("ffprobe", "stray", how);
        std::filesystem::remove(tools.bins() / "ffprobe.json");
        tools.script("ffprobe", "hold", "");
        const auto answer =
            answer_of([&] { return answer_text(probe_media(tools.bins() / "ffprobe", out / "v.mp4", 1s)); });
        EXPECT_EQ(answer, "ffprobe가 1초 안에 파일을 읽지 못했습니다");
        EXPECT_EQ(testing::still_running(pids()), std::vector<pid_t>{});
        testing::kill_all(pids());
    }
}

}  // namespace
}  // namespace orvel
