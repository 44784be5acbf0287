#pragma once
// The temporary file into which yt-dlp writes the final path of every file it moved into
// place ("--print-to-file after_move:%(filepath)s FILE").

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvel {

// temp_dir/orvelydl-fp-{pid}-{milliseconds since the epoch}.txt
std::filesystem::path final_path_file(const std::filesystem::path& temp_dir);

// The last line that is not blank, trimmed; nothing when there is none.
std::optional<std::string> last_non_blank_line(std::string_view content);

// Reads the file as UTF-8 and takes its last non-blank line; nothing when the file is
// missing, unreadable or not UTF-8.
std::optional<std::string> read_final_path(const std::filesystem::path& file);

}  // namespace orvel
