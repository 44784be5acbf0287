#pragma once
// Keeping the end of a tool's error output.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvel {

// Reads `fd` line by line (see read_lines) and returns the last `max_lines` lines joined
// by line feeds; the empty text when nothing was read. Closes `fd`.
std::string collect_tail_lines(int fd, std::size_t max_lines);

// yt-dlp's standard error, last 300 lines.
inline std::string collect_download_stderr(int fd) { return collect_tail_lines(fd, 300); }
// ffmpeg's standard error during the ProRes run, last 50 lines.
inline std::string collect_prores_stderr(int fd) { return collect_tail_lines(fd, 50); }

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
