#include "media/download/final_path_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <unordered_set>

#include "base/text.hpp"
#include "media/decimal.hpp"

namespace orvel {
std::optional<std::string> read_bookkeeping_file(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> content;
    // Beyond the bound it is none of yt-dlp's: a cut-off last line would name another file.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= kFinalPathFileLimit) {
        content.emplace();
        char buf[1 << 16];
        while (content->size() < kFinalPathFileLimit) {
            const ssize_t n = ::read(fd, buf, std::min(sizeof buf, kFinalPathFileLimit - content->size()));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            content->append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return content;
}

std::filesystem::path final_path_file(const std::filesystem::path& job) { return job / "orvelydl-fp.txt"; }

std::filesystem::path source_path_file(const std::filesystem::path& job) { return job / "orvelydl-src.txt"; }

std::vector<ReportedFile> reported_files_in(std::string_view content) {
    std::vector<ReportedFile> files;
    // By path: lines that differ only in their codec or their blanks name one file, which is
    // delivered once.
    std::unordered_set<std::string_view> seen;
    for (std::size_t start = 0; start < content.size();) {
        std::size_t nl = content.find('\n', start);
        if (nl == std::string_view::npos) nl = content.size();
        const std::string_view line = content.substr(start, nl - start);
        start = nl + 1;
        // Split before trimming: a tab is white space, and the codec's must not be lost.
        const std::size_t tab = line.find('\t');
        const std::string_view path = text::trim(tab == std::string_view::npos ? line : line.substr(tab + 1));
        const std::string_view head = tab == std::string_view::npos ? "" : text::trim(line.substr(0, tab));
        // A codec name holds no blank; what follows the first one is the length.
        const std::size_t blank = head.find(' ');
        const std::string_view codec = head.substr(0, blank);
        std::optional<double> duration;
        if (blank != std::string_view::npos) {
            duration = parse_decimal(text::trim(head.substr(blank + 1)));
            if (duration && !(std::isfinite(*duration) && *duration > 0)) duration.reset();
        }
        if (!path.empty() && seen.insert(path).second)
            files.push_back({std::string(path), std::string(codec), duration});
    }
    return files;
}

std::vector<ReportedFile> read_reported_files(const std::filesystem::path& file) {
    const auto content = read_bookkeeping_file(file);
    if (!content || !text::is_valid_utf8(*content) || content->find('\0') != std::string::npos) return {};
    return reported_files_in(*content);
}

}  // namespace orvel
