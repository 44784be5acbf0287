#pragma once
// The folder in which yt-dlp works for one download request. yt-dlp writes its finished
// files into the folder's output subfolder and everything that is still coming (partial
// files, formats before a merge) into its work subfolder; the job's own bookkeeping stays
// in the folder's root, where no output name of yt-dlp's can reach. The user's folder
// receives only the finished files.

#include <chrono>
#include <filesystem>
#include <string_view>
#include <utility>

#include "base/result.hpp"
#include "wire/records.hpp"

namespace orvel {

// How long a job folder that nothing has written to is kept for a resume.
inline constexpr auto kJobFolderKeep = std::chrono::days(7);

// The subfolders, relative to the job folder (yt-dlp's working folder).
inline constexpr std::string_view kJobOutputDir = "files";
inline constexpr std::string_view kJobWorkDir = "work";

// temp_dir/orvelydl-job-{16 hex digits}: the same for the same request (everything that
// changes what the run makes, the speed limit not), so that a retry after a failure finds
// yt-dlp's partial files and resumes, and a different request never finds them.
std::filesystem::path job_folder_path(const std::filesystem::path& temp_dir, const DownloadOptions& opts);

// A job folder held by this run alone: an exclusive flock on the folder, which a killed run
// gives up with its process. Removing the folder is up to the holder.
class JobFolder {
public:
    // Takes `stable` (created closed to other users, or the one an earlier run left when it
    // is this user's own and closed to others) and its two subfolders. A folder that another
    // run holds at this moment, or one that is not ours, is passed over for a new private
    // folder beside it. On failure the temporary-folder message.
    static Result<JobFolder> take(const std::filesystem::path& stable);

    JobFolder(JobFolder&& other) noexcept
        : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), found_again_(other.found_again_) {}
    JobFolder& operator=(JobFolder&&) = delete;
    JobFolder(const JobFolder&) = delete;
    ~JobFolder();

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path output_dir() const { return path_ / kJobOutputDir; }
    std::filesystem::path work_dir() const { return path_ / kJobWorkDir; }
    // Removes the folder and all it holds.
    void remove_all() const;
    // Removes the folder only when nothing was left in it.
    void remove_if_empty() const;
    // Leaves what the run made for a retry of the request, which finds only the request's
    // own folder: a private folder beside it is removed with all it holds.
    void keep_for_retry() const;

private:
    JobFolder(std::filesystem::path path, int fd, bool found_again)
        : path_(std::move(path)), fd_(fd), found_again_(found_again) {}
    std::filesystem::path path_;
    int fd_;
    bool found_again_;
};

// Removes this user's job folders in `temp_dir` to which nothing was written for
// kJobFolderKeep, except `keep` and any that a run holds. Failures are ignored.
void sweep_old_job_folders(const std::filesystem::path& temp_dir, const std::filesystem::path& keep);

}  // namespace orvel
