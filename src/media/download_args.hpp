#pragma once
// The download job's yt-dlp command line.

#include <string>
#include <vector>

#include "wire/records.hpp"

namespace orvel {

struct DownloadPaths {
    std::string final_path_file;  // --print-to-file target
    std::string ffmpeg_dir;       // --ffmpeg-location
    std::string output_template;  // -o
};

// Every argument after the program name, ending with "--" and the URL.
std::vector<std::string> download_args(const DownloadOptions& opts, const DownloadPaths& paths);

}  // namespace orvel
