#include "media/output_names.hpp"

#include "base/text.hpp"

namespace orvel {
namespace {

// The last component's text, ignoring trailing separators and "." components; nothing
// for the root, the empty path or a path ending in "..".
std::optional<std::string_view> file_name_of(std::string_view s) {
    while (true) {
        while (s.size() > 1 && s.back() == '/') s.remove_suffix(1);
        if (s.size() > 2 && s.ends_with("/.")) {
            s.remove_suffix(2);
            continue;
        }
        break;
    }
    const std::size_t slash = s.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? s : s.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return name;
}

}  // namespace

std::optional<std::filesystem::path> folder_part(const std::filesystem::path& p) {
    if (p.empty() || !p.has_relative_path()) return std::nullopt;
    std::filesystem::path stripped = p;
    if (!stripped.has_filename()) stripped = stripped.parent_path();  // "dir/" names "dir"
    return stripped.parent_path();
}

std::filesystem::path parent_or_current_dir(const std::optional<std::filesystem::path>& folder) {
    return folder ? *folder : std::filesystem::path(".");
}

std::string base_name(const std::filesystem::path& p) {
    const auto name = file_name_of(p.native());
    if (!name || !text::is_valid_utf8(*name)) return "output";
    const std::size_t dot = name->rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(*name);
    return std::string(name->substr(0, dot));
}

std::filesystem::path sibling_output(const std::filesystem::path& input, std::string_view suffix) {
    return parent_or_current_dir(folder_part(input)) / (base_name(input) + std::string(suffix));
}

std::string path_arg(const std::filesystem::path& p) {
    return text::is_valid_utf8(p.native()) ? p.native() : std::string();
}

}  // namespace orvel
