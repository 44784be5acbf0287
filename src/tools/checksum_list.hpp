#pragma once
// The yt-dlp release's checksum list (SHA2-256SUMS): "DIGEST  ASSET" lines.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvel {

class HttpClient;
struct Settings;

inline constexpr std::string_view kChecksumListName = "SHA2-256SUMS";

// The digest, lower-cased, of the first line that splits at white space into exactly two
// pieces whose second is exactly `asset`. A line "DIGEST *ASSET" (binary mode marker)
// does not match.
std::optional<std::string> find_asset_digest(std::string_view list, std::string_view asset);

// The digest of `yt_dlp_asset` in the list under `yt_dlp_download_base`, fetched with
// `client`, as the installation and the update both verify yt-dlp. The HTTP status is not
// judged: an error page in place of the list is a list without the entry, which fails with
// `missing_entry_text`.
Result<std::string> fetch_yt_dlp_digest(HttpClient& client, const Settings& settings,
                                        std::string_view missing_entry_text);

}  // namespace orvel
