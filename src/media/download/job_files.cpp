/*
 * Turns what yt-dlp reported, and what lies in the job's output subfolder, into the list of files
 * a run delivers. reported_outputs checks each reported path in turn. It stops at the first one
 * that is outside the subfolder, gone, not a regular file or has an extension that is not plain.
 * with_companions then appends the other regular files of the subfolder and removes every entry
 * that is not one of the run's files. check_extension is the name test that both use.
 */
#include "media/download/job_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "base/text.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;

std::string shown(const fs::path& p) { return text::lossy_utf8(p.native()); }

// Accepts a single path component only. "a.mp4" passes, but "", ".", ".." and anything holding "/"
// do not, so output_dir / name stays directly inside output_dir.
bool is_plain_name(const fs::path& name) {
    const std::string& s = name.native();
    return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos;
}

// Compares the folders by file identity rather than by their text. Any error, such as either side
// missing, counts as a different folder.
bool same_folder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

Status check_extension(const fs::path& file) {
    const std::string name = file.filename().native();
    const std::size_t dot = name.rfind('.');
    // No dot, or only a leading one as in ".hidden", means there is no extension, and the name
    // passes. "clip.mp4" yields "mp4", while "clip." yields an empty extension, which fails.
    if (dot == std::string::npos || dot == 0) return {};
    const std::string ext = name.substr(dot + 1);
    const bool plain = !ext.empty() && std::all_of(ext.begin(), ext.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    if (plain) return {};
    return err("받은 파일의 확장자(" + text::lossy_utf8(ext) +
               ")가 영문자와 숫자만으로 되어 있지 않아 저장하지 않았습니다: " + shown(file.filename()) +
               ". 사이트가 알린 파일 형식이 올바르지 않습니다. 다른 형식을 골라 다시 시도해주세요.");
}

Result<std::vector<JobFile>> reported_outputs(const fs::path& job, const fs::path& output_dir,
                                              const std::vector<ReportedFile>& reported) {
    std::vector<JobFile> files;
    for (const auto& r : reported) {
        // A relative report is read against yt-dlp's working folder: "files/x.mp4" becomes
        // job/files/x.mp4.
        const fs::path path = fs::path(r.path).is_absolute() ? fs::path(r.path) : job / r.path;
        const fs::path name = path.filename();
        // yt-dlp names the folder by its real path, which the temporary folder's may not be.
        if (!is_plain_name(name) || !same_folder(path.parent_path(), output_dir)) {
            return err("yt-dlp가 알린 결과 파일이 작업 폴더 안의 파일이 아니어서 저장하지 않았습니다: " +
                       text::lossy_utf8(r.path) + ". 다시 시도해주세요.");
        }
        // The path is rebuilt from output_dir and the bare name, so every later step uses that
        // spelling and not the reported one.
        const fs::path file = output_dir / name;
        struct stat st {};
        // lstat sees a link itself rather than its target, so a link fails the regular-file test
        // below.
        if (::lstat(file.c_str(), &st) != 0) return err(std::string(kReportedFileGone));
        if (!S_ISREG(st.st_mode)) {
            return err("yt-dlp가 알린 결과 파일이 일반 파일이 아니어서(링크 등) 저장하지 않았습니다: " + shown(name) +
                       ". 다시 시도해주세요.");
        }
        if (auto plain = check_extension(file); !plain) return std::move(plain).take_error();
        // A path reported twice is listed once, with the first report's codec and duration.
        if (std::none_of(files.begin(), files.end(), [&](const JobFile& f) { return f.path == file; })) {
            files.push_back({file, r.acodec, true, r.duration});
        }
    }
    return files;
}

Result<std::vector<JobFile>> with_companions(const fs::path& output_dir, std::vector<JobFile> finals,
                                             const KeptFiles& kept) {
    std::vector<JobFile> companions;
    std::vector<fs::path> others;
    std::error_code ec;
    fs::directory_iterator it(output_dir, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path file = it->path();
        // Reported finals were checked by reported_outputs and are neither removed nor listed
        // again.
        if (std::any_of(finals.begin(), finals.end(), [&](const JobFile& f) { return f.path == file; })) continue;
        struct stat st {};
        // A kept file that is still unchanged was not reported by this run, so it is an earlier
        // run's file. It is removed along with links and non-regular entries.
        if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || kept.holds(file)) {
            others.push_back(file);
            continue;
        }
        if (auto plain = check_extension(file); !plain) return std::move(plain).take_error();
        companions.push_back({file, {}, false, std::nullopt});
    }
    // Removal runs only after the listing is finished. A bad extension returns earlier, which
    // leaves these entries where they are.
    for (const auto& other : others) fs::remove_all(other, ec);
    // Sorting by path makes the order of the companions independent of the directory listing
    // order.
    std::sort(companions.begin(), companions.end(), [](const JobFile& a, const JobFile& b) { return a.path < b.path; });
    finals.insert(finals.end(), companions.begin(), companions.end());
    return finals;
}

}  // namespace orvel
