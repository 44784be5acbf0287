/*
 * Names, claims, prunes and releases the folder of one download request. job_folder_path derives a
 * name that is the same for the same request. JobFolder::take claims that folder and makes its
 * output and work subfolders. take_over cuts what an earlier run left down to resumable partial
 * files and the recorded kept files. After a failure, keep_for_retry leaves a stable folder for
 * the retry, minus what is empty, or removes a private one. sweep_old_job_folders clears stale
 * folders found by the shared name prefix.
 */
#include "media/download/job_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/file_io.hpp"
#include "base/sha256.hpp"
#include "media/folder_message.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "orvelydl-job-";

// Each subfolder is made private (0700). One that already exists as a real directory is accepted,
// so an earlier run's folder can be taken over. A file or link of that name fails with the
// temporary-folder message.
Status make_subfolders(const fs::path& folder) {
    for (const std::string_view sub : {kJobOutputDir, kJobWorkDir}) {
        const fs::path p = folder / sub;
        if (::mkdir(p.c_str(), 0700) == 0) continue;
        const int e = errno;
        struct stat st {};
        if (e == EEXIST && ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        return err(folder_error_text(FolderRole::temp, folder, e));
    }
    return {};
}

// yt-dlp's partial downloads, which it resumes: "{name}.part", a fragment "{name}.part-Frag{n}"
// (with its own ".part" while it comes), and the fragments' state "{name}.ytdl". A finished
// piece under its own name is taken as done, whatever it holds.
bool is_partial_download(const fs::path& entry) {
    const std::string name = entry.filename().native();
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // A link or any non-regular entry never counts, because lstat reports the entry itself.
    if (name.ends_with(".part") || name.ends_with(".ytdl")) return true;
    constexpr std::string_view kFragment = ".part-Frag";
    const std::size_t at = name.rfind(kFragment);
    // The text after ".part-Frag" must be one or more digits: "v.part-Frag12" counts, but
    // "v.part-Frag" and "v.part-Frag1x" do not. A fragment still arriving, "v.part-Frag12.part",
    // is caught by the ".part" test above.
    if (at == std::string::npos || at + kFragment.size() == name.size()) return false;
    return name.find_first_not_of("0123456789", at + kFragment.size()) == std::string::npos;
}

template <class Keep>
void remove_entries_but(const fs::path& dir, Keep keep) {
    std::error_code ignored;
    // A link goes itself: remove_all follows none.
    for (const fs::path& entry : folder_entries(dir)) {
        if (!keep(entry)) fs::remove_all(entry, ignored);
    }
}

}  // namespace

fs::path job_folder_path(const fs::path& temp_dir, const DownloadOptions& opts) {
    // NUL separates the fields: none of them can hold one that reaches this point. The
    // flags and numbers go in as digits.
    const std::string flags = {char('0' + opts.subtitles_enabled), char('0' + opts.subtitle_auto),
                               char('0' + opts.subtitle_embed),    char('0' + opts.sponsorblock),
                               char('0' + opts.split_chapters),    char('0' + opts.live_from_start)};
    // The URL comes first and each further field follows a NUL. Moving text from one field to the
    // next therefore changes the key: "ab" followed by "c" hashes apart from "a" followed by "bc".
    std::string key = opts.url;
    for (const std::string& field :
         {opts.format_id, opts.output_dir, opts.download_section, opts.subtitle_langs, opts.cookies_browser, flags,
          std::to_string(opts.gif_fps), std::to_string(opts.gif_width)}) {
        key += '\0' + field;
    }
    // The 16 hex digits are the first 64 bits of the key's SHA-256.
    return temp_dir / (std::string(kPrefix) + sha256_hex(key).substr(0, 16));
}

Result<JobFolder> JobFolder::take(const fs::path& stable) {
    auto taken = WorkFolder::take(stable, WorkFolder::AtEnd::keep);
    if (!taken) return std::move(taken).take_error();
    // The subfolders are made before the JobFolder is built, so every JobFolder returned has both.
    if (auto made = make_subfolders(taken->path()); !made) return std::move(made).take_error();
    return JobFolder(std::move(*taken));
}

KeptFiles JobFolder::take_over(bool afresh) const {
    // The record is read before anything is removed. The record file is spared in the root so that
    // the retry after this run can still find it.
    KeptFiles kept = read_kept_files(path());
    const fs::path record = kept_files_record(path());
    remove_entries_but(
        path(), [&](const fs::path& entry) { return entry == output_dir() || entry == work_dir() || entry == record; });
    // When afresh is set, every work entry goes, and yt-dlp starts over instead of resuming.
    remove_entries_but(work_dir(), [&](const fs::path& entry) { return !afresh && is_partial_download(entry); });
    // Only files that still match their recorded inode, size and modification time stay in the
    // output subfolder.
    remove_entries_but(output_dir(), [&](const fs::path& entry) { return kept.holds(entry); });
    return kept;
}

void JobFolder::remove_if_empty() const {
    std::error_code ignored;
    // fs::remove on a folder fails unless the folder is empty, so each step here removes only what
    // was left empty. The root comes last, and it can go only once both subfolders and the record
    // are gone.
    fs::remove(output_dir(), ignored);
    // A record of files that are gone keeps nothing.
    if (!fs::exists(output_dir(), ignored)) fs::remove(kept_files_record(path()), ignored);
    fs::remove(work_dir(), ignored);
    fs::remove(path(), ignored);
}

void JobFolder::keep_for_retry() const {
    // A retry looks only under the stable name, so a private folder would never be found again.
    if (folder_.has_stable_name()) {
        remove_if_empty();
    } else {
        remove_all();
    }
}

void JobFolder::keep_for_retry(const std::vector<fs::path>& files) const {
    // A private folder gets no record because it is about to be removed whole.
    if (folder_.has_stable_name()) write_kept_files(path(), files);
    keep_for_retry();
}

void sweep_old_job_folders(const fs::path& temp_dir, const fs::path& keep) {
    sweep_work_folders(temp_dir, kPrefix, kJobFolderKeep, keep);
}

}  // namespace orvel
