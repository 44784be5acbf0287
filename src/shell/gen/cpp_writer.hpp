#pragma once
// Small helpers for the build steps that write generated C++ sources.

#include <string>
#include <string_view>

namespace orvel::shell_gen {

[[noreturn]] void fail(const std::string& why);

std::string read_whole_file(const std::string& path);

// `bytes` as the initialiser of an unsigned char array, sixteen values to a line.
std::string byte_array(std::string_view bytes);

// A C++ string-view literal of `s`.
std::string literal(std::string_view s);

// Writes only when the content changed, so that an unchanged input rebuilds nothing.
void write_if_changed(const std::string& path, const std::string& content);

}  // namespace orvel::shell_gen
