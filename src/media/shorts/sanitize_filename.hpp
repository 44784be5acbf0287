#pragma once
// A video title made fit for a file name.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvel {

// The longest file name the usual file systems take, in bytes (a Korean character takes
// three of them).
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The nine characters reserved in file names (\ / : * ? < > | and the double quote) and
// NUL become "_"; nothing else changes.
std::string replace_reserved_chars(std::string_view title);
// replace_reserved_chars, then white space trimmed at both ends; may be empty.
std::string sanitize_filename(std::string_view title);

// The longest start of `name` that, followed by `suffix`, fits in kMaxFileNameBytes;
// cut between characters, never inside one. A name that fits comes back whole.
std::string_view fit_file_name(std::string_view name, std::string_view suffix);

}  // namespace orvel
