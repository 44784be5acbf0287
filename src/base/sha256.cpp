#include "base/sha256.hpp"

#include <openssl/evp.h>

#include <array>

#include "base/text.hpp"

namespace orvel {

std::string sha256_hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int len = 0;
    // EVP_Digest only fails when OpenSSL cannot allocate; the empty result then cannot
    // match any expected digest, so callers refuse the data.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &len, EVP_sha256(), nullptr) != 1) return {};
    return text::hex_digits({reinterpret_cast<const char*>(digest.data()), len});
}

std::string digest_mismatch_text(std::string_view headline, std::string_view expected, std::string_view actual) {
    return std::string(headline) + "\n예상: " + std::string(expected) + "\n실제: " + std::string(actual);
}

}  // namespace orvel
