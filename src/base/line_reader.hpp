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
#include <string>
#include <string_view>
#include <utility>

namespace orvel {

// Far longer than any progress or message line of the tools, and small enough that the
// 300 kept lines of an error text stay a text the page can show.
inline constexpr std::size_t kMaxLineBytes = 8192;
inline constexpr std::string_view kCutLineMark = "…";

using LineHandler = std::function<void(std::string_view line)>;

// The splitting of read_lines over bytes that come in pieces: each whole line goes to the
// handler as soon as its line feed is fed.
class LineSplitter {
public:
    explicit LineSplitter(LineHandler on_line) : on_line_(std::move(on_line)) {}
    void feed(const char* data, std::size_t n);
    // At the end of the stream: a last line without a line feed.
    void finish();

private:
    // Up to one byte beyond the limit is held, so that a carriage return that ends a line
    // of exactly kMaxLineBytes does not count as a cut.
    void add(const char* data, std::size_t n);
    void deliver(bool ended_by_line_feed);
    // Keeps the line's start, without a character that the limit would split.
    void cut();

    LineHandler on_line_;
    std::string bytes_;
    bool overflowed_ = false;
};

void read_lines(int fd, const LineHandler& on_line);

}  // namespace orvel
