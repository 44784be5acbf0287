#pragma once
// The temporary file into which yt-dlp writes the final path of every file it moved into
// place ("--print-to-file after_move:%(filepath)s FILE").

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// job/orvelydl-fp.txt. In the job's own folder, closed to other users, yt-dlp appends to a
// file nobody else can have put there first; one a killed run left is removed before the
// next run of the job, and the name is none a download of ours can take (no output of
// yt-dlp's is a .txt).
std::filesystem::path final_path_file(const std::filesystem::path& job);

// The lines that are not blank, trimmed, each once, in their order: one for every file
// yt-dlp moved into place, so several for a post of several videos.
std::vector<std::string> final_paths_in(std::string_view content);

// Reads the file as UTF-8 and takes its final paths; none when the file is missing,
// unreadable or not UTF-8.
std::vector<std::string> read_final_paths(const std::filesystem::path& file);

}  // namespace orvel
