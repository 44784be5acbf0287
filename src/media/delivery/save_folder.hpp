#pragma once
// Whether a folder takes the job's files, asked before anything is downloaded: a folder
// that cannot be written otherwise fails only after the whole download.

#include <filesystem>
#include <string>

#include "base/result.hpp"
#include "media/folder_message.hpp"

namespace orvel {

// Creates and removes a file of a name nobody can guess in `dir`; the folder's sentence for
// `role` (naming `shown`) when that fails.
Status check_takes_new_file(const std::filesystem::path& dir, FolderRole role, const std::filesystem::path& shown);

// The save folder `output_dir` as an absolute path, made when missing and shown to take a
// new file: absolute, so that no tool reads a path in it as an option ("-x/...") or a
// protocol. The empty text is the current folder; a text holding NUL is refused, as no
// path can hold one. Failures name the folder as it was given.
Result<std::filesystem::path> prepare_save_folder(const std::string& output_dir);

}  // namespace orvel
