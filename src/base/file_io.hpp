#pragma once
// Whole-file reads, whole writes to a descriptor, removal and existence, with failures that
// carry the system's message.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace orvel {

Result<std::string> read_whole_file(const std::filesystem::path& path);
// Writes all of `data` to an open descriptor, retrying short writes.
Status write_all(int fd, std::string_view data);
// Removes a file, ignoring every failure (a missing file included).
void remove_quietly(const std::filesystem::path& path);
// True when the entry's metadata can be queried, symbolic links followed.
bool entry_exists(const std::filesystem::path& path);
// The entries of `dir` as far as it can be listed: a folder that cannot be read gives none.
std::vector<std::filesystem::path> folder_entries(const std::filesystem::path& dir);

}  // namespace orvel
