#pragma once
// Reads a tool's output pipe line by line through an 8192-byte buffer. A line feed ends a
// line and a carriage return before it is dropped; a last line without a line feed is
// delivered whole, a final carriage return included. Stops silently at the end of the
// stream, at a read failure, or at a line that is not valid UTF-8 (that line is not
// delivered). Closes the descriptor when done.

#include <functional>
#include <string_view>

namespace orvel {

void read_lines(int fd, const std::function<void(std::string_view line)>& on_line);

}  // namespace orvel
