#pragma once
// What a job folder keeps for a retry once a delivery has failed (a name taken in the
// user's folder, a full save folder): the finished files that were read back, each by its
// name and what identifies it. The record lies in the job folder's root, where no output
// name of yt-dlp's reaches. A retry takes over these files and nothing else that an
// earlier run left among the finished ones, and each only while it is still the file
// recorded.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvel {

struct KeptFiles {
    struct File {
        std::string name;
        ino_t ino = 0;
        off_t size = 0;
        std::int64_t modified_ns = 0;
        bool operator==(const File&) const = default;
    };
    // The files left in the output subfolder.
    std::vector<File> files;

    // Whether `file` is one of `files`, unchanged: a regular file of the recorded name,
    // inode, size and modification time.
    bool holds(const std::filesystem::path& file) const;
};

// job/orvelydl-kept.txt.
std::filesystem::path kept_files_record(const std::filesystem::path& job);

// The record in `job`; an empty one when there is none or it cannot be read.
KeptFiles read_kept_files(const std::filesystem::path& job);

// Records `files` (in the job's output subfolder) in place of any earlier record. When it
// cannot be written no record is left, and a retry then downloads again.
void write_kept_files(const std::filesystem::path& job, const std::vector<std::filesystem::path>& files);

}  // namespace orvel
