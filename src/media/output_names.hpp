#pragma once
// Where a conversion writes its result: next to the downloaded file, same base name.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvel {

// The path without its last component; nothing for the root or the empty path. A bare
// file name has the empty folder.
std::optional<std::filesystem::path> folder_part(const std::filesystem::path& p);
// That folder, or "." when there is none.
std::filesystem::path parent_or_current_dir(const std::optional<std::filesystem::path>& folder);
// The file name without its last extension (a leading point starts none); "output" when
// the path has no file name or it is not valid UTF-8.
std::string base_name(const std::filesystem::path& p);
// parent_or_current_dir of the input's folder, joined with the base name and `suffix`.
std::filesystem::path sibling_output(const std::filesystem::path& input, std::string_view suffix);

// A path as command-line text; the empty text when it is not valid UTF-8.
std::string path_arg(const std::filesystem::path& p);

}  // namespace orvel
