#include "media/shorts/sanitize_filename.hpp"

#include "base/text.hpp"

namespace orvel {

std::string replace_reserved_chars(std::string_view title) {
    // The nine, and NUL, which no file name can hold: a title cut there would give every
    // clip the same name.
    constexpr std::string_view kReserved("\\/:*?<>|\"\0", 10);
    std::string out(title);
    // All are ASCII, so a byte test never touches part of a multi-byte character.
    for (char& c : out) {
        if (kReserved.find(c) != std::string_view::npos) c = '_';
    }
    return out;
}

std::string sanitize_filename(std::string_view title) {
    return std::string(text::trim(replace_reserved_chars(title)));
}

std::string_view fit_file_name(std::string_view name, std::string_view suffix) {
    if (name.size() + suffix.size() <= kMaxFileNameBytes) return name;
    std::size_t end = suffix.size() < kMaxFileNameBytes ? kMaxFileNameBytes - suffix.size() : 0;
    // Back off continuation bytes (10xxxxxx) to the start of the character cut through.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

}  // namespace orvel
