#pragma once
// Reads a tool's output pipe line by line through an 8192-byte buffer. A line feed ends a
// line and a carriage return before it is dropped; a last line without a line feed is
// delivered whole, a final carriage return included. Bytes that are not UTF-8 are
// replaced by U+FFFD and the reading goes on: a reader that stopped there would close the
// pipe, and the tool's next write would kill it. Stops silently at the end of the stream
// or at a read failure; a line whose handler throws is dropped. Closes the descriptor
// when done.
//
// Time is linear in the length of a line and memory bounded: of a line longer than
// kMaxLineBytes only its first kMaxLineBytes (cut at a character boundary) are kept,
// followed by kCutLineMark; the rest of it is read and dropped.

#include <cstddef>
#include <functional>
#include <string_view>

namespace orvel {

// Far longer than any progress or message line of the tools, and small enough that the
// 300 kept lines of an error text stay a text the page can show.
inline constexpr std::size_t kMaxLineBytes = 8192;
inline constexpr std::string_view kCutLineMark = "…";

void read_lines(int fd, const std::function<void(std::string_view line)>& on_line);

}  // namespace orvel
