#pragma once
// The folder in which yt-dlp works for one download: its partial files, the formats
// before a merge and the files its post-processing makes all stay there, so that the
// user's folder receives only finished files.

#include <chrono>
#include <filesystem>
#include <string_view>

#include "base/result.hpp"
#include "wire/records.hpp"

namespace orvel {

// How long a job folder that nothing has written to is kept for a resume.
inline constexpr auto kJobFolderKeep = std::chrono::days(7);

// temp_dir/orvelydl-job-{16 hex digits}: the same for the same link, kind and save
// folder, so that a retry after a failure finds yt-dlp's partial files and resumes.
std::filesystem::path job_folder_path(const std::filesystem::path& temp_dir, const DownloadOptions& opts);

// Creates `folder` closed to other users, or takes the one an earlier run of the job left
// when it is this user's own and closed to others. One that is not (made first by another
// user of a shared temporary folder, or a link) is passed over for a new folder of a fresh
// name, since whatever the job's folder holds reaches the save folder. The folder to use,
// or the system's message.
Result<std::filesystem::path> make_job_folder(const std::filesystem::path& folder);

// Removes this user's job folders in `temp_dir` to which nothing was written for
// kJobFolderKeep, except `keep`. Failures are ignored.
void sweep_old_job_folders(const std::filesystem::path& temp_dir, const std::filesystem::path& keep);

// True for what yt-dlp writes while a file is still coming: "X.part", its resume notes
// "X.ytdl", and the pieces of a fragmented download, "X.part-Frag12".
bool is_partial_name(std::string_view name);

}  // namespace orvel
