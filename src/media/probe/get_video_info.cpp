#include "media/probe/get_video_info.hpp"

#include <limits>
#include <nlohmann/json.hpp>

#include "base/bounded_json.hpp"
#include "base/text.hpp"
#include "base/tool_run.hpp"
#include "media/output_tail.hpp"
#include "media/probe/formats.hpp"
#include "media/probe/simplify_codec.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {
namespace {

using nlohmann::json;

std::string text_or(const json& v, std::string fallback) {
    return v.is_string() ? v.get<std::string>() : std::move(fallback);
}

// Toward zero, saturating at both ends of the unsigned range.
std::uint64_t whole_seconds(double seconds) {
    if (!(seconds > 0)) return 0;
    if (seconds >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(seconds);
}

}  // namespace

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

Result<VideoInfo> video_info_from_json(std::string_view json_line) {
    auto parsed = parse_bounded_json(json_line);
    if (!parsed) return std::move(parsed).take_error();
    const json& doc = *parsed;
    static const json no_formats = json::array();
    const json& listed = field(doc, "formats");
    const json& formats = listed.is_array() ? listed : no_formats;

    VideoInfo info;
    info.max_height = max_video_height(formats);
    if (auto video = best_video_format(formats, info.max_height)) {
        info.max_fps = video->value;
        info.max_vcodec = simplify_codec(video->codec);
    }
    if (auto audio = best_audio_format(formats)) {
        info.max_abr = audio->value;
        info.max_acodec = simplify_codec(audio->codec);
    }
    const json& live_status = field(doc, "live_status");
    info.is_live =
        field(doc, "is_live") == json(true) || live_status == json("is_live") || live_status == json("is_upcoming");
    const json& chapters = field(doc, "chapters");
    info.chapter_count = chapters.is_array() ? chapters.size() : 0;
    info.title = text_or(field(doc, "title"), "(제목 없음)");
    info.duration = whole_seconds(numeric_reading(field(doc, "duration")));
    info.thumbnail = text_or(field(doc, "thumbnail"), "");
    info.uploader = text_or(field(doc, "uploader"), "");
    info.view_count = whole_count(field(doc, "view_count")).value_or(0);
    return info;
}

Result<VideoInfo> get_video_info(const AppHandle& app, const std::string& url) {
    auto yt_dlp = resolve_binary(app, tool_name("yt-dlp"));
    if (!yt_dlp) return std::move(yt_dlp).take_error();
    SpawnSpec spec = make_command(*yt_dlp);
    // "--" keeps a URL that begins with "-" from being read as an option.
    spec.args = {"-j", "--no-warnings", "--no-playlist", "--", url};
    auto run = run_tool(std::move(spec), {.collect = kProbeOutputLimits});
    if (!run) return std::move(run).take_error();
    if (!run->status->success()) return err(std::string(tool_error_text(text::trim(text::lossy_utf8(run->err)))));
    const std::string out = text::lossy_utf8(run->out);
    const auto line = first_json_line(out);
    if (!line) return err("엔진이 영상 정보를 반환하지 않았습니다");
    return video_info_from_json(*line);
}

}  // namespace orvel
