#include "media/job_tools.hpp"

#include "media/output_names.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {

Result<JobTools> find_job_tools(const AppHandle& app) {
    auto yt_dlp = resolve_binary(app, tool_name("yt-dlp"));
    if (!yt_dlp) return std::move(yt_dlp).take_error();
    auto ffmpeg = resolve_binary(app, tool_name("ffmpeg"));
    if (!ffmpeg) return std::move(ffmpeg).take_error();
    const auto ffmpeg_dir = folder_part(*ffmpeg);
    if (!ffmpeg_dir) return err("ffmpeg 경로 오류");
    auto ffprobe = resolve_binary(app, tool_name("ffprobe"));
    if (!ffprobe) return std::move(ffprobe).take_error();
    return JobTools{*yt_dlp, *ffmpeg, *ffprobe, path_arg(*ffmpeg_dir)};
}

}  // namespace orvel
