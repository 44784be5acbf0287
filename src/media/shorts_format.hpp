#pragma once
// How the shorts job writes numbers: times on the ffmpeg command line, times and sizes in
// its progress messages.

#include <cstdint>
#include <string>

namespace orvel {

// The shortest decimal that reads back as the same double, never with an exponent and
// without a fraction for whole numbers: 170, 12.5, 0.0001.
std::string ffmpeg_seconds(double seconds);

// Whole seconds (cut toward zero; negatives are 0) as hh:mm:ss, hours taking more digits
// when needed: 00:02:50, 01:02:05.
std::string clock_text(double seconds);

// A double cut toward zero to a whole number, saturating at the ends of the range.
std::int64_t whole_number(double v);

}  // namespace orvel
