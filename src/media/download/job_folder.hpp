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
#include "media/download/kept_files.hpp"
#include "media/work_folder.hpp"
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

// A job folder held by this run alone (a WorkFolder under its stable name, or a fresh one
// beside it). Removing the folder is up to the holder.
class JobFolder {
public:
    // Takes `stable` and its two subfolders; see WorkFolder::take. On failure the
    // temporary-folder message.
    static Result<JobFolder> take(const std::filesystem::path& stable);

    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path output_dir() const { return path() / kJobOutputDir; }
    std::filesystem::path work_dir() const { return path() / kJobWorkDir; }
    // Leaves in the folder only what this run may take over from an earlier one, and
    // answers the record of the files a failed delivery kept: yt-dlp's partial downloads
    // in the work subfolder (none when `afresh`), and among the finished files only the
    // kept ones, each while it is still the file recorded. Whatever else an earlier run
    // left goes: a finished piece that yt-dlp would take as done though a merge or a
    // conversion could not read it, what a run that was killed (or its tools, which
    // outlive it) made, a conversion's partial file, the bookkeeping of the root.
    KeptFiles take_over(bool afresh) const;
    // Removes the folder and all it holds.
    void remove_all() const { folder_.remove_all(); }
    // See WorkFolder::share_with.
    void share_with(SpawnSpec& spec) const { folder_.share_with(spec); }
    // Removes the folder only when nothing was left in it.
    void remove_if_empty() const;
    // Leaves what the run made for a retry of the request, which finds only the request's
    // own folder: a private folder beside it is removed with all it holds.
    void keep_for_retry() const;
    // The same after a delivery that failed: the run's finished `files`, which were read
    // back, are recorded, so that the retry takes them over.
    void keep_for_retry(const std::vector<std::filesystem::path>& files) const;

private:
    explicit JobFolder(WorkFolder folder) : folder_(std::move(folder)) {}
    WorkFolder folder_;
};

// Removes this user's job folders in `temp_dir` to which nothing was written for
// kJobFolderKeep, except `keep` and any that a run holds. Failures are ignored.
void sweep_old_job_folders(const std::filesystem::path& temp_dir, const std::filesystem::path& keep);

}  // namespace orvel
