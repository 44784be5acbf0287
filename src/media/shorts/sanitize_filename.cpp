#include "media/shorts/sanitize_filename.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace orvel {

namespace {

// Besides the reserved characters, the control characters go: a line feed or a tab in a
// name breaks listings and scripts, and NUL ends the name where it stands. So do the
// characters that steer the direction of display (embeddings, overrides, isolates and the
// three marks): a file manager that lays a name out by its first strong character shows
// "\u200Fjpg.\u200Fpicture.mp4" as "picture.mp4.jpg", and an override turns "gpj.exe"
// around outright, so that a name shows an extension it does not have.
bool unfit_in_name(char32_t cp) {
    constexpr std::u32string_view kReserved = U"\\/:*?<>|\"";
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ||
           kReserved.find(cp) != std::u32string_view::npos;
}

}  // namespace

std::string replace_reserved_chars(std::string_view title) {
    std::string out;
    out.reserve(title.size());
    for (std::size_t pos = 0; pos < title.size();) {
        const std::size_t start = pos;
        const auto cp = text::decode_utf8(title, pos);
        if (!cp) {
            // A byte that forms no character is no character to replace: it stays.
            out += title[start];
            pos = start + 1;
        } else if (unfit_in_name(*cp)) {
            out += '_';
        } else {
            out.append(title.substr(start, pos - start));
        }
    }
    return out;
}

std::string sanitize_filename(std::string_view title) {
    // Trimmed first, so that a line feed at either end goes as the white space it is.
    std::string safe = replace_reserved_chars(text::trim(title));
    std::string_view rest = safe;
    // A leading point would hide the file; the points go, with white space behind them.
    while (rest.starts_with('.')) {
        rest.remove_prefix(std::min(rest.find_first_not_of('.'), rest.size()));
        rest = text::trim_start(rest);
    }
    return std::string(rest);
}

std::string_view fit_file_name(std::string_view name, std::string_view suffix) {
    if (name.size() + suffix.size() <= kMaxFileNameBytes) return name;
    const std::size_t room = suffix.size() < kMaxFileNameBytes ? kMaxFileNameBytes - suffix.size() : 0;
    return name.substr(0, text::char_boundary_at_most(name, room));
}

}  // namespace orvel
