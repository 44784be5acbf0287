#include "media/download/job_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/sha256.hpp"
#include "media/folder_message.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "orvelydl-job-";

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

}  // namespace

fs::path job_folder_path(const fs::path& temp_dir, const DownloadOptions& opts) {
    // NUL separates the fields: none of them can hold one that reaches this point. The
    // flags and numbers go in as digits.
    const std::string flags = {char('0' + opts.subtitles_enabled), char('0' + opts.subtitle_auto),
                               char('0' + opts.subtitle_embed),    char('0' + opts.sponsorblock),
                               char('0' + opts.split_chapters),    char('0' + opts.live_from_start)};
    std::string key = opts.url;
    for (const std::string& field :
         {opts.format_id, opts.output_dir, opts.download_section, opts.subtitle_langs, opts.cookies_browser, flags,
          std::to_string(opts.gif_fps), std::to_string(opts.gif_width)}) {
        key += '\0' + field;
    }
    return temp_dir / (std::string(kPrefix) + sha256_hex(key).substr(0, 16));
}

Result<JobFolder> JobFolder::take(const fs::path& stable) {
    auto taken = WorkFolder::take(stable, WorkFolder::AtEnd::keep);
    if (!taken) return std::move(taken).take_error();
    if (auto made = make_subfolders(taken->path()); !made) return std::move(made).take_error();
    return JobFolder(std::move(*taken));
}

void JobFolder::remove_if_empty() const {
    std::error_code ignored;
    for (const std::string_view sub : {kJobOutputDir, kJobWorkDir}) fs::remove(path() / sub, ignored);
    fs::remove(path(), ignored);
}

void JobFolder::keep_for_retry() const {
    if (folder_.has_stable_name()) {
        remove_if_empty();
    } else {
        remove_all();
    }
}

void sweep_old_job_folders(const fs::path& temp_dir, const fs::path& keep) {
    sweep_work_folders(temp_dir, kPrefix, kJobFolderKeep, keep);
}

}  // namespace orvel
