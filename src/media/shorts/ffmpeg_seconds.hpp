#pragma once
// Times as the shorts job writes them on the ffmpeg command line.

#include <string>

namespace orvel {

// The shortest decimal that reads back as the same double, never with an exponent and
// without a fraction for whole numbers: 170, 12.5, 0.0001.
std::string ffmpeg_seconds(double seconds);

}  // namespace orvel
