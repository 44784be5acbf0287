#include "media/shorts/shorts_source.hpp"

#include <string_view>

#include "base/text.hpp"

namespace orvel {

namespace fs = std::filesystem;

std::string source_file_name(pid_t pid) { return std::string(kSourcePrefix) + std::to_string(pid) + ".mp4"; }

namespace {

// Calls `visit` with each readable entry and its raw name; unreadable entries and a folder
// that cannot be listed are passed over.
template <class Visit>
void for_each_entry(const fs::path& dir, Visit visit) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        if (visit(it->path(), it->path().filename().string())) return;
    }
}

}  // namespace

std::optional<fs::path> find_source_temp_file(const fs::path& folder, pid_t pid) {
    const std::string wanted = std::string(kSourcePrefix) + std::to_string(pid);
    std::optional<fs::path> found;
    for_each_entry(folder, [&](const fs::path& path, const std::string& name) {
        if (text::is_valid_utf8(name) && text::starts_with(name, wanted)) found = path;
        return found.has_value();
    });
    return found;
}

LineHandler collect_error_lines(std::string& kept) {
    return [&kept](std::string_view line) {
        if (line.find("ERROR") == std::string_view::npos) return;
        if (!kept.empty()) kept += '\n';
        kept += line;
    };
}

}  // namespace orvel
