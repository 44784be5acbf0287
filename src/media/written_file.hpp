#pragma once
// Removing what a failed encode wrote, and only that: the name may be one the folder
// already held from an earlier run, which a run that never opened it leaves intact.

#include <sys/stat.h>

#include <filesystem>
#include <optional>

namespace orvel {

// What stood under a name before a tool was to write there; nothing when nothing did.
using FileBefore = std::optional<struct stat>;
FileBefore file_before(const std::filesystem::path& file);

// Removes `file` when the run wrote it: nothing stood there before, or it is no longer
// the same file with the same size and modification time. Failure to remove is ignored.
void remove_if_written(const std::filesystem::path& file, const FileBefore& before);

}  // namespace orvel
