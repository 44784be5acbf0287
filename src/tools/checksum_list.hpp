#pragma once
// The yt-dlp release's checksum list (SHA2-256SUMS): "DIGEST  ASSET" lines.

#include <optional>
#include <string>
#include <string_view>

namespace orvel {

inline constexpr std::string_view kChecksumListName = "SHA2-256SUMS";

// The digest, lower-cased, of the first line that splits at white space into exactly two
// pieces whose second is exactly `asset`. A line "DIGEST *ASSET" (binary mode marker)
// does not match.
std::optional<std::string> find_asset_digest(std::string_view list, std::string_view asset);

}  // namespace orvel
