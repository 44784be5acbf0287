#include "media/download/job_folder.hpp"

#include <cerrno>
#include <cstdio>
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

}  // namespace

fs::path job_folder_path(const fs::path& temp_dir, const DownloadOptions& opts) {
    // NUL separates the fields: none of them can hold one that reaches this point.
    std::string key = opts.url;
    for (const std::string* field : {&opts.format_id, &opts.output_dir}) key += '\0' + *field;
    return temp_dir / (std::string(kPrefix) + sha256_hex(key).substr(0, 16));
}

Status make_job_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return err(text::os_error(ec.value()));
    if (!fs::is_directory(folder, ec)) return err(text::os_error(ENOTDIR));
    return {};
}

void sweep_old_job_folders(const fs::path& temp_dir, const fs::path& keep) {
    const auto cutoff = fs::file_time_type::clock::now() - kJobFolderKeep;
    std::error_code ec;
    fs::directory_iterator it(temp_dir, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        std::error_code entry_ec;
        if (!entry.filename().native().starts_with(kPrefix) || entry == keep) continue;
        if (!it->is_directory(entry_ec) || it->is_symlink(entry_ec)) continue;
        if (last_write(entry) < cutoff) fs::remove_all(entry, entry_ec);
    }
}

bool is_partial_name(std::string_view name) {
    return name.ends_with(".part") || name.ends_with(".ytdl") || name.find(".part-Frag") != std::string_view::npos;
}

}  // namespace orvel
