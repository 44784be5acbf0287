#pragma once
// Keeping the end of a tool's error output.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "base/line_reader.hpp"

namespace orvel {

// Keeps the last `max_lines` of the lines handed to it.
class TailLines {
public:
    explicit TailLines(std::size_t max_lines) : max_lines_(max_lines) {}
    // The reader of a stream, for as long as this lives.
    LineHandler handler();
    // The kept lines joined by line feeds; the empty text when none came.
    std::string text() const;

private:
    std::size_t max_lines_;
    std::deque<std::string> kept_;
};

// What is kept of yt-dlp's standard error during a download, and of ffmpeg's during the
// ProRes run.
inline constexpr std::size_t kDownloadErrorLines = 300;
inline constexpr std::size_t kProresErrorLines = 50;

// The last line of `text`: a final line feed starts no empty line, a carriage return
// before a line feed is dropped; the empty text for the empty text.
std::string_view last_line(std::string_view text);

// The line of a failed ffmpeg run that says why it failed. ffmpeg ends with a line that
// names no cause ("Conversion failed!"); a failed system call it reports before as
// "...: No space left on device", in the system's own words. So: the last line that ends
// with a system error text, without the progress text that can stand before it on the
// line; else the last line.
std::string_view cause_line(std::string_view error_text);

// yt-dlp that dies on an uncaught exception writes a Python traceback, which says what
// went wrong only in its last line (the exception): that line, trimmed. Any other error
// text is returned whole.
std::string_view tool_error_text(std::string_view error_text);

}  // namespace orvel
