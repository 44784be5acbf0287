#pragma once
// SHA-256 (FIPS 180-4) of a byte string.

#include <string>
#include <string_view>

namespace orvel {

// 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace orvel
