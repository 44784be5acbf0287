#include "media/probe/get_video_info.hpp"

#include <limits>
#include <nlohmann/json.hpp>

#include "base/bounded_json.hpp"
#include "media/probe/formats.hpp"
#include "media/probe/simplify_codec.hpp"
#include "media/video_probe.hpp"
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
    auto line = probe_video_json(*yt_dlp, "", url);
    if (!line) return std::move(line).take_error();
    return video_info_from_json(*line);
}

}  // namespace orvel
