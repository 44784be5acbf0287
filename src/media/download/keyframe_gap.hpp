#pragma once
// How far apart a file's video keyframes lie. A cut that yt-dlp makes without re-encoding
// begins at the keyframe before the asked start, so a container without an edit list
// plays up to one keyframe interval more than was asked.

#include <filesystem>
#include <optional>

namespace orvel {

// The longest stretch of the first video stream without a keyframe, the stretch from the
// last keyframe to `length` (the file's length in seconds) included; nothing when ffprobe
// lists no keyframe. Reads the packets' flags only: nothing is decoded.
std::optional<double> largest_keyframe_gap(const std::filesystem::path& ffprobe, const std::filesystem::path& file,
                                           double length);

}  // namespace orvel
