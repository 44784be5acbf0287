#pragma once
// The shorts job's source file in the job's own folder: its name, the search for a file
// yt-dlp wrote under another name, and the error lines yt-dlp reports meanwhile.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace orvel {

inline constexpr std::string_view kSourcePrefix = "orvelshorts_src_";

// "orvelshorts_src_{pid}.mp4".
std::string source_file_name(pid_t pid);

// The first entry, in listing order, whose name is valid UTF-8 and begins with the prefix
// followed by `pid` in decimal; nullopt when none matches or the folder cannot be listed.
std::optional<std::filesystem::path> find_source_temp_file(const std::filesystem::path& folder, pid_t pid);

// Reads yt-dlp's standard error to its end and returns the lines that contain "ERROR",
// joined by line feeds. Closes `fd`.
std::string collect_error_lines(int fd);

}  // namespace orvel
