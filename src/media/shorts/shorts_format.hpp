#pragma once
// How the shorts job writes numbers: times on the ffmpeg command line, times and sizes in
// its progress messages.

#include <cstdint>
#include <string>

#include "media/time_text.hpp"

namespace orvel {

// The shortest decimal that reads back as the same double, never with an exponent and
// without a fraction for whole numbers: 170, 12.5, 0.0001.
std::string ffmpeg_seconds(double seconds);

}  // namespace orvel
