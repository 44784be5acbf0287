#include "media/shorts/sanitize_filename.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace orvel {

std::string replace_reserved_chars(std::string_view title) {
    // Besides the reserved characters, the control characters go: a line feed or a tab in
    // a name breaks listings and scripts, and NUL ends the name where it stands. So do the
    // characters that steer the direction of display: a file manager that lays a name out
    // by its first strong character shows "\u200Fjpg.\u200Fpicture.mp4" as
    // "picture.mp4.jpg", and an override turns "gpj.exe" around outright, so that a name
    // shows an extension it does not have.
    std::string out = text::replace_control_and_direction(title);
    // All ASCII: none of them is ever part of a longer character.
    constexpr std::string_view kReserved = "\\/:*?<>|\"";
    for (char& c : out) {
        if (kReserved.find(c) != std::string_view::npos) c = '_';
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
