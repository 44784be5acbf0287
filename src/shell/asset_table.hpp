#pragma once
// The page's files, embedded Brotli-compressed at build time and decompressed one at a
// time when the web view asks for them.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvel::shell {

struct EmbeddedAsset {
    std::string_view path;  // within the page folder, with a leading "/"
    std::span<const unsigned char> brotli;
    std::size_t size;  // decompressed
};

// The table built from ui/dist (generated).
std::span<const EmbeddedAsset> embedded_assets();

// The entry for a request path; "/" and "" name "/index.html". Null when there is none.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view path);

Result<std::string> decompress_asset(const EmbeddedAsset& asset);

// The Content-Type for a file name, by its extension.
std::string_view mime_type_for(std::string_view path);

}  // namespace orvel::shell
