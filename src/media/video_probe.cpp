#include "media/video_probe.hpp"

#include "base/text.hpp"
#include "base/tool_run.hpp"
#include "media/output_tail.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {

std::optional<std::string_view> first_json_line(std::string_view stdout_text) {
    std::size_t start = 0;
    while (start <= stdout_text.size()) {
        const std::size_t nl = stdout_text.find('\n', start);
        std::string_view line = stdout_text.substr(start, nl == std::string_view::npos ? nl : nl - start);
        line = text::trim(line);
        if (!line.empty() && line.front() == '{') return line;
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return std::nullopt;
}

Result<std::string> probe_video_json(const std::filesystem::path& yt_dlp, const std::string& cookies_browser,
                                     const std::string& url, std::optional<std::chrono::milliseconds> limit) {
    SpawnSpec spec = make_command(yt_dlp);
    spec.args = {"-j", "--no-warnings", "--no-playlist"};
    if (!cookies_browser.empty()) spec.args.insert(spec.args.end(), {"--cookies-from-browser", cookies_browser});
    // "--" keeps a URL that begins with "-" from being read as an option.
    spec.args.insert(spec.args.end(), {"--", url});
    auto run = run_tool(std::move(spec), {.limit = limit, .collect = kProbeOutputLimits});
    if (!run) return std::move(run).take_error();
    if (!run->status) return err("영상 정보 가져오기 60초 초과");
    if (!run->status->success()) return err(std::string(tool_error_text(text::trim(text::lossy_utf8(run->err)))));
    const std::string out = text::lossy_utf8(run->out);
    const auto line = first_json_line(out);
    if (!line) return err("엔진이 영상 정보를 반환하지 않았습니다");
    return std::string(*line);
}

}  // namespace orvel
