#pragma once
// A job's private working folder in the shared temporary folder, where its tools write
// what is still coming. A name there that others can reach is one they can take first (a
// planted file a tool would take as already made, a link a partial file would be
// appended through, a FIFO a tool would hang on) or read: the folder is this user's,
// closed to everyone else, opened without following a link, and held with a flock for as
// long as the job runs or a tool it started there does. The lock belongs to the folder's
// open description, which each such tool is given too: a tool that goes on after the
// program was killed or quit keeps it, so that no other run works beside it there and no
// sweep removes it, until the last of them has ended. The sweep of what earlier jobs left
// removes only folders that nobody holds.

#include <chrono>
#include <filesystem>
#include <string_view>
#include <utility>

#include "base/result.hpp"
#include "base/subprocess.hpp"

namespace orvel {

class WorkFolder {
public:
    // What becomes of the folder when its holder lets it go.
    enum class AtEnd {
        remove,  // removed with all it holds, however the job ends
        keep,    // left for the holder to remove, or to keep for a retry
    };

    // Takes `stable`, a name the same job finds again (created closed to other users, or
    // the one an earlier run left when it is this user's own and closed to others). One
    // that another run holds at this moment, or that is not ours, is passed over for a
    // fresh folder beside it. On failure the temporary-folder message.
    static Result<WorkFolder> take(const std::filesystem::path& stable, AtEnd at_end);

    // A fresh folder temp_dir/{prefix}XXXXXX, whose name nobody can foresee; its path is
    // absolute, so that no tool reads a path inside it as an option. On failure the
    // temporary-folder message.
    static Result<WorkFolder> make_fresh(const std::filesystem::path& temp_dir, std::string_view prefix, AtEnd at_end);

    WorkFolder(WorkFolder&& other) noexcept;
    WorkFolder& operator=(WorkFolder&& other) noexcept;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder();

    const std::filesystem::path& path() const { return path_; }
    // True when the folder is the stable name itself, which a retry of the job finds.
    bool has_stable_name() const { return stable_name_; }
    // Removes the folder and all it holds.
    void remove_all() const;
    // Has the tool of `spec` hold the folder with this run for as long as it lives. Given to
    // every tool that writes into the folder; one that only reads there needs it not.
    void share_with(SpawnSpec& spec) const { spec.passed_fd = fd_; }

private:
    WorkFolder(std::filesystem::path path, int fd, bool stable_name, AtEnd at_end)
        : path_(std::move(path)), fd_(fd), stable_name_(stable_name), at_end_(at_end) {}
    void release();

    std::filesystem::path path_;
    int fd_ = -1;
    bool stable_name_ = false;
    AtEnd at_end_ = AtEnd::keep;
};

// Removes this user's working folders in `temp_dir` whose names begin with `prefix`, that
// no job holds and in which nothing (the folder nor anything below it) was written for
// `unchanged_for`; `keep` stays whatever its age. Links and other users' folders stay; no
// link is followed. Failures are ignored.
void sweep_work_folders(const std::filesystem::path& temp_dir, std::string_view prefix,
                        std::chrono::seconds unchanged_for, const std::filesystem::path& keep = {});

}  // namespace orvel
