#pragma once
// The shorts job's source file in the job's own folder: its name, the search for a file
// yt-dlp wrote under another name, and the error lines yt-dlp reports meanwhile.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/line_reader.hpp"

namespace orvel {

inline constexpr std::string_view kSourcePrefix = "orvelshorts_src_";

// "orvelshorts_src_{pid}.mp4".
std::string source_file_name(pid_t pid);

// The first entry, in listing order, whose name is valid UTF-8 and begins with the prefix
// followed by `pid` in decimal; nullopt when none matches or the folder cannot be listed.
std::optional<std::filesystem::path> find_source_temp_file(const std::filesystem::path& folder, pid_t pid);

// The reader of yt-dlp's standard error: adds each line that contains "ERROR" to `kept`,
// joined by line feeds.
LineHandler collect_error_lines(std::string& kept);

}  // namespace orvel
