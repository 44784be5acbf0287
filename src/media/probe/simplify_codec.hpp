#pragma once
// Short labels for yt-dlp codec ids ("avc1.64001F" -> "H.264").

#include <string>
#include <string_view>

namespace orvel {

std::string simplify_codec(std::string_view codec_id);

// Full Unicode case mapping (one code point may become several), locale-neutral.
std::string unicode_lower(std::string_view s);
std::string unicode_upper(std::string_view s);

}  // namespace orvel
