#include "media/download/job_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/sha256.hpp"
#include "base/text.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "orvelydl-job-";

// The newest write time of the folder and its entries: a download under way writes to
// its partial file, which changes the file and not the folder.
fs::file_time_type last_write(const fs::path& folder) {
    std::error_code ec;
    auto newest = fs::last_write_time(folder, ec);
    if (ec) return fs::file_time_type::max();  // unknown: keep it
    fs::directory_iterator it(folder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code entry_ec;
        const auto written = fs::last_write_time(it->path(), entry_ec);
        if (!entry_ec && written > newest) newest = written;
    }
    return newest;
}

// The permission bits of a folder, not a link, of this user's; nothing for anything else.
std::optional<mode_t> own_folder_mode(const fs::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
    return st.st_mode & 07777;
}

}  // namespace

fs::path job_folder_path(const fs::path& temp_dir, const DownloadOptions& opts) {
    // NUL separates the fields: none of them can hold one that reaches this point.
    std::string key = opts.url;
    for (const std::string* field : {&opts.format_id, &opts.output_dir}) key += '\0' + *field;
    return temp_dir / (std::string(kPrefix) + sha256_hex(key).substr(0, 16));
}

Result<fs::path> make_job_folder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0) return folder;
    if (errno != EEXIST) return err(text::os_error(errno));
    // Closed to every other user: nobody else can have put anything into it.
    if (const auto mode = own_folder_mode(folder); mode && (*mode & 077) == 0) return folder;
    std::string fresh = folder.string() + "-XXXXXX";
    if (::mkdtemp(fresh.data()) == nullptr) return err(text::os_error(errno));
    return fs::path(fresh);
}

void sweep_old_job_folders(const fs::path& temp_dir, const fs::path& keep) {
    const auto cutoff = fs::file_time_type::clock::now() - kJobFolderKeep;
    std::error_code ec;
    fs::directory_iterator it(temp_dir, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        std::error_code entry_ec;
        if (!entry.filename().native().starts_with(kPrefix) || entry == keep) continue;
        if (!own_folder_mode(entry)) continue;
        if (last_write(entry) < cutoff) fs::remove_all(entry, entry_ec);
    }
}

bool is_partial_name(std::string_view name) {
    return name.ends_with(".part") || name.ends_with(".ytdl") || name.find(".part-Frag") != std::string_view::npos;
}

}  // namespace orvel
