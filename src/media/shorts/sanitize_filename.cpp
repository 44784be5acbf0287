#include "media/shorts/sanitize_filename.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace orvel {

std::string replace_reserved_chars(std::string_view title) {
    constexpr std::string_view kReserved("\\/:*?<>|\"", 9);
    std::string out;
    out.reserve(title.size());
    // The control characters go too: a line feed or a tab in a name breaks listings and
    // scripts, and NUL ends the name where it stands. All but the C1 controls (U+0080 to
    // U+009F, written C2 80 to C2 9F) are one ASCII byte, which is never part of a
    // multi-byte character.
    for (std::size_t i = 0; i < title.size(); ++i) {
        const auto byte = static_cast<unsigned char>(title[i]);
        if (byte == 0xC2 && i + 1 < title.size() && static_cast<unsigned char>(title[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(title[i + 1]) <= 0x9F) {
            out += '_';
            ++i;
        } else if (byte < 0x20 || byte == 0x7F || kReserved.find(title[i]) != std::string_view::npos) {
            out += '_';
        } else {
            out += title[i];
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
