#pragma once
// SHA-256 (FIPS 180-4) of a byte string.

#include <string>
#include <string_view>

namespace orvel {

// 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// The three-line mismatch message: the headline, then the expected digest, then the
// computed one.
std::string digest_mismatch_text(std::string_view headline, std::string_view expected, std::string_view actual);

}  // namespace orvel
