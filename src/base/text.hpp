#pragma once
// Unicode-aware text helpers over UTF-8 strings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::text {

// Decodes one code point at `pos`, advancing it; nullopt on a malformed sequence
// (overlong forms, surrogates and values above U+10FFFF are malformed).
std::optional<char32_t> decode_utf8(std::string_view s, std::size_t& pos);
void append_utf8(std::string& out, char32_t cp);

bool is_valid_utf8(std::string_view s);
// Replaces every malformed sequence by U+FFFD.
std::string lossy_utf8(std::string_view s);

// The end of the longest start of `s` within `limit` bytes that splits no character: `limit`
// backed off over the continuation bytes of a character that crosses it. Bytes that do not
// form a character there are cut at `limit` itself.
std::size_t char_boundary_at_most(std::string_view s, std::size_t limit);

// The control characters (C0, DEL and C1) and those that steer the direction of display
// (embeddings, overrides, isolates, and the marks LRM, RLM and ALM): in a file name they
// break listings, or make a name show an extension it does not have.
bool is_control_or_direction(char32_t cp);
// `name` with each such character replaced by "_"; bytes that form no character stay.
std::string replace_control_and_direction(std::string_view name);

// Unicode White_Space property.
bool is_white_space(char32_t cp);
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);

bool starts_with(std::string_view s, std::string_view prefix);
std::string ascii_lower(std::string_view s);
// Each byte as two lower-case hexadecimal digits.
std::string hex_digits(std::string_view bytes);

// A byte count for a message: "64 MiB", "16 KiB", or "100 바이트" when neither is whole.
std::string size_text(std::size_t bytes);

// `v` with one digit after the point, as printf's "%.1f" writes it ("12.3", "-0.0", "inf"):
// for the sizes, seconds and percentages in progress and check messages.
std::string one_decimal(double v);
// `v` rounded to a whole number, as printf's "%.0f" writes it ("12", "100", "-0"): for the
// conversion's percentage.
std::string no_decimal(double v);

// The system's description of an error number, as the page sees it:
// "No such file or directory (os error 2)".
std::string os_error(int errnum);

}  // namespace orvel::text
