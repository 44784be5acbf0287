#pragma once
// The folder of one shorts job inside the system temporary folder, where yt-dlp writes the
// source and its partial files: a fresh WorkFolder, whose name nobody can foresee.

#include <chrono>
#include <filesystem>
#include <string_view>

#include "base/result.hpp"
#include "media/work_folder.hpp"

namespace orvel {

inline constexpr std::string_view kSourceFolderPrefix = "orvelshorts-";

// A folder left by a job that ended without removing it is swept only once nothing has
// changed in it for this long: enough to cover the moment between making a folder and
// taking its lock.
inline constexpr auto kSourceFolderGrace = std::chrono::seconds(60);

// temp_dir/orvelshorts-XXXXXX, mode 0700, held under a lock while the job or a tool it
// started there runs, and removed with everything in it when the job ends, however it
// ends; or why the temporary folder would not take one. A job that ends with the program
// (killed, or quit) removes nothing: its folder is left to the sweep, which passes it over
// while the job's tool goes on writing there.
Result<WorkFolder> make_source_folder(const std::filesystem::path& temp_dir);

// Removes what this user's earlier shorts jobs left in `temp_dir`: their folders that no
// running job holds and that nothing changed for kSourceFolderGrace, and source files
// ("orvelshorts_src_...") lying in `temp_dir` itself, where builds before the private folders
// downloaded them. Entries of other users, links and
// folders of a running job stay; no link is followed. Failures are ignored.
void sweep_source_leftovers(const std::filesystem::path& temp_dir);

}  // namespace orvel
