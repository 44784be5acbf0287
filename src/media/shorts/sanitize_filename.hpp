#pragma once
// A video title made fit for a file name.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvel {

// The longest file name the usual file systems take, in bytes (a Korean character takes
// three of them).
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The nine characters reserved in file names (\ / : * ? < > | and the double quote), the
// control characters U+0000 to U+001F, U+007F and U+0080 to U+009F, and the characters
// that steer the direction of display (U+202A to U+202E, U+2066 to U+2069, and the marks
// U+200E, U+200F and U+061C) become "_" each; nothing else changes.
std::string replace_reserved_chars(std::string_view title);
// White space trimmed at both ends, then replace_reserved_chars, then any leading points
// removed together with white space after them; may be empty, never begins with a point.
std::string sanitize_filename(std::string_view title);

// The longest start of `name` that, followed by `suffix`, fits in kMaxFileNameBytes;
// cut between characters, never inside one. A name that fits comes back whole.
std::string_view fit_file_name(std::string_view name, std::string_view suffix);

}  // namespace orvel
