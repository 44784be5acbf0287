#include "base/line_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/text.hpp"

namespace orvel {

void LineSplitter::add(const char* data, std::size_t n) {
    const std::size_t room = kMaxLineBytes + 1 - bytes_.size();
    if (n > room) {
        overflowed_ = true;
        n = room;
    }
    bytes_.append(data, n);
}

void LineSplitter::deliver(bool ended_by_line_feed) {
    // Only a carriage return before a line feed belongs to the line ending; one that
    // ends the stream is part of the last line.
    if (ended_by_line_feed && !overflowed_ && !bytes_.empty() && bytes_.back() == '\r') bytes_.pop_back();
    if (overflowed_ || bytes_.size() > kMaxLineBytes) cut();
    // A reader runs on a thread of its own, where an exception would end the process:
    // a line that cannot be handled (no memory for it, say) is dropped, and the
    // reading goes on so that the tool is never left writing into a closed pipe.
    try {
        if (text::is_valid_utf8(bytes_)) {
            on_line_(bytes_);
        } else {
            on_line_(text::lossy_utf8(bytes_));
        }
    } catch (...) {
    }
    bytes_.clear();
    overflowed_ = false;
}

void LineSplitter::cut() {
    bytes_.resize(text::char_boundary_at_most(bytes_, kMaxLineBytes));
    bytes_ += kCutLineMark;
}

void LineSplitter::feed(const char* data, std::size_t n) {
    // Each byte is looked at once: only the new bytes are searched for a line feed.
    const char* at = data;
    const char* const end = data + n;
    while (at < end) {
        const auto* nl = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        if (!nl) {
            add(at, static_cast<std::size_t>(end - at));
            break;
        }
        add(at, static_cast<std::size_t>(nl - at));
        deliver(true);
        at = nl + 1;
    }
}

void LineSplitter::finish() {
    if (!bytes_.empty() || overflowed_) deliver(false);
}

void read_lines(int fd, const std::function<void(std::string_view)>& on_line) {
    char buf[8192];
    LineSplitter lines(on_line);
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A last line without a line feed still counts, unless the stream broke.
            if (n == 0) lines.finish();
            break;
        }
        lines.feed(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
}

}  // namespace orvel
