#include "media/shorts/ffmpeg_seconds.hpp"

#include <charconv>

namespace orvel {

std::string ffmpeg_seconds(double seconds) {
    // Negative zero would otherwise be written "-0".
    if (seconds == 0) return "0";
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

}  // namespace orvel
