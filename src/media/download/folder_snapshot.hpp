#pragma once
// What the output folder held before a download, so that the job can tell the files of
// its own run from those the user already had.

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <string>

namespace orvel {

struct FolderSnapshot {
    struct Stamp {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        std::time_t modified = 0;
    };
    std::filesystem::path dir;
    std::map<std::string, Stamp> entries;  // by raw file name
};

// The entries of `dir` with their identity, size and modification time; none when the
// folder does not exist (yet) or cannot be listed. The empty path means the working folder.
FolderSnapshot snapshot_folder(const std::filesystem::path& dir);

// True when `file` is one of the files the snapshot saw: the same file, not only a file
// of the same name.
bool held_before(const FolderSnapshot& before, const std::filesystem::path& file);

// True when the snapshot saw an entry of `file`'s name, whatever has become of it since.
bool named_before(const FolderSnapshot& before, const std::filesystem::path& file);

// Removes `file` when the run made it: an entry of that name was not there, and it is not
// one of the snapshot's files under a new name. Anything else stays.
void remove_if_made_since(const FolderSnapshot& before, const std::filesystem::path& file);

// Removes yt-dlp's partial files (".part", ".ytdl" and fragment files) in the snapshot's
// folder that appeared or changed since the snapshot; every other entry stays.
void remove_partial_files_since(const FolderSnapshot& before);

}  // namespace orvel
