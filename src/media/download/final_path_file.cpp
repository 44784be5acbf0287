#include "media/download/final_path_file.hpp"

#include <algorithm>

#include "base/file_io.hpp"
#include "base/text.hpp"

namespace orvel {

std::filesystem::path final_path_file(const std::filesystem::path& job) { return job / "orvelydl-fp.txt"; }

std::vector<std::string> final_paths_in(std::string_view content) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t nl = content.find('\n', start);
        if (nl == std::string_view::npos) nl = content.size();
        const std::string line(text::trim(content.substr(start, nl - start)));
        if (!line.empty() && std::find(paths.begin(), paths.end(), line) == paths.end()) paths.push_back(line);
        start = nl + 1;
    }
    return paths;
}

std::vector<std::string> read_final_paths(const std::filesystem::path& file) {
    auto text = read_whole_file(file);
    if (!text || !text::is_valid_utf8(*text)) return {};
    return final_paths_in(*text);
}

}  // namespace orvel
