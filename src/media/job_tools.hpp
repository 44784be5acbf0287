#pragma once
// The tools a download or shorts job runs, found in the tools folder before anything starts.

#include <filesystem>
#include <string>

#include "app/app_handle.hpp"
#include "base/result.hpp"

namespace orvel {

struct JobTools {
    std::filesystem::path yt_dlp;
    std::filesystem::path ffmpeg;
    // Every finished file is checked with it: without it nothing could be delivered.
    std::filesystem::path ffprobe;
    // ffmpeg's folder as yt-dlp's "--ffmpeg-location" takes it; empty when the path is no
    // UTF-8 text, and yt-dlp then looks for ffmpeg itself.
    std::string ffmpeg_location;
};

// yt-dlp, ffmpeg and ffprobe, in that order, or the first one's failure.
Result<JobTools> find_job_tools(const AppHandle& app);

}  // namespace orvel
