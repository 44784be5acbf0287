#pragma once
// The length of a media file as ffprobe measures it.

#include <filesystem>
#include <optional>
#include <string>

namespace orvel {

// Asks the ffprobe that sits next to `ffmpeg` for the container's duration, as long as it
// may take to read any header (kMediaProbeLimit). Nothing when there is no ffprobe, it
// cannot run, runs past the limit, or answers anything but a positive number; its exit
// status is not looked at.
std::optional<double> measured_duration(const std::filesystem::path& ffmpeg, const std::string& input);

}  // namespace orvel
