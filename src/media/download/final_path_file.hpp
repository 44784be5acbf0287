#pragma once
// The file into which yt-dlp writes a line for every file it moved into place
// ("--print-to-file after_move:%(acodec)s %(duration)s<TAB>%(filepath)s FILE").

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// The most of the file that is read: far more than the lines of any post of videos.
inline constexpr std::size_t kFinalPathFileLimit = 1 << 20;

// The line's template: the chosen format's audio codec (yt-dlp's "none" when the format
// has no sound, "NA" when the site does not say), a space, the length in seconds as yt-dlp
// knows it once its post-processing is done ("NA" when unknown), a tab, the whole path.
inline constexpr const char* kFinalPathTemplate = "after_move:%(acodec)s %(duration)s\t%(filepath)s";

// The file that a conversion of yt-dlp's starts from, one path a line, into
// source_path_file(job).
inline constexpr const char* kSourcePathTemplate = "post_process:%(filepath)s";
std::filesystem::path source_path_file(const std::filesystem::path& job);

// job/orvelydl-fp.txt, in the job folder's root: yt-dlp writes its outputs only into the
// job's subfolders, so no output can take this name.
std::filesystem::path final_path_file(const std::filesystem::path& job);

struct ReportedFile {
    std::string path;
    std::string acodec;              // empty when the line carried none
    std::optional<double> duration;  // seconds; nothing when the line carried none
};

// Each line that names a path, split at its first tab into codec and length, and path, all
// trimmed; each path once, in the order of its first line.
std::vector<ReportedFile> reported_files_in(std::string_view content);

// Reads the file, a regular file of at most kFinalPathFileLimit bytes and not a link,
// opened without waiting (a FIFO at the name is no file); nothing when it is missing, is no
// such file, is larger, or is not UTF-8 text.
std::vector<ReportedFile> read_reported_files(const std::filesystem::path& file);

// The content of a bookkeeping file in the job folder's root, read as read_reported_files
// reads one (any bytes); nothing when it is missing, no such file or larger.
std::optional<std::string> read_bookkeeping_file(const std::filesystem::path& file);

}  // namespace orvel
