#pragma once
// Installation and update of one tools folder exclude each other, across processes too:
// both take an exclusive flock on a lock file in the folder, waiting while another run
// holds it. Under the lock, the temporary files that a killed run left are removed.

#include <filesystem>
#include <string_view>
#include <utility>

#include "base/result.hpp"

namespace orvel {

inline constexpr std::string_view kToolsLockName = ".lock";

class ToolsFolderLock {
public:
    // Waits until no other installation or update of `dir` runs, then removes what an
    // earlier run left under a temporary name ("yt-dlp.tmp", "ffmpeg.zip.tmp",
    // "yt-dlp.exe.new", ... with or without a fresh-name suffix); the folder must exist.
    static Result<ToolsFolderLock> take(const std::filesystem::path& dir);

    ToolsFolderLock(ToolsFolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ToolsFolderLock& operator=(ToolsFolderLock&&) = delete;
    ToolsFolderLock(const ToolsFolderLock&) = delete;
    ~ToolsFolderLock();

private:
    explicit ToolsFolderLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace orvel
