#pragma once
// A video title made fit for a file name.

#include <string>
#include <string_view>

namespace orvel {

// The nine characters reserved in file names (\ / : * ? < > | and the double quote) and
// NUL become "_"; nothing else changes.
std::string replace_reserved_chars(std::string_view title);
// replace_reserved_chars, then white space trimmed at both ends; may be empty.
std::string sanitize_filename(std::string_view title);

}  // namespace orvel
