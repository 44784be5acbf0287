#pragma once
// Times in the jobs' progress messages.

#include <cstdint>
#include <string>

namespace orvel {

// Whole seconds (cut toward zero; negatives and NaN are 0) as hh:mm:ss, hours taking more
// digits when needed: 00:02:50, 01:02:05.
std::string clock_text(double seconds);

// A double cut toward zero to a whole number, saturating at the ends of the range.
std::int64_t whole_number(double v);

}  // namespace orvel
