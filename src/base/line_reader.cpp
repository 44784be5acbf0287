#include "base/line_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/text.hpp"

namespace orvel {
namespace {

// One line being read: up to one byte beyond the limit is held, so that a carriage return
// that ends a line of exactly kMaxLineBytes does not count as a cut.
class PendingLine {
public:
    void add(const char* data, std::size_t n) {
        const std::size_t room = kMaxLineBytes + 1 - bytes_.size();
        if (n > room) {
            overflowed_ = true;
            n = room;
        }
        bytes_.append(data, n);
    }
    bool empty() const { return bytes_.empty() && !overflowed_; }

    // Hands the line over and starts the next one.
    void deliver(bool ended_by_line_feed, const std::function<void(std::string_view)>& on_line) {
        // Only a carriage return before a line feed belongs to the line ending; one that
        // ends the stream is part of the last line.
        if (ended_by_line_feed && !overflowed_ && !bytes_.empty() && bytes_.back() == '\r') bytes_.pop_back();
        if (overflowed_ || bytes_.size() > kMaxLineBytes) cut();
        // A reader runs on a thread of its own, where an exception would end the process:
        // a line that cannot be handled (no memory for it, say) is dropped, and the
        // reading goes on so that the tool is never left writing into a closed pipe.
        try {
            if (text::is_valid_utf8(bytes_)) {
                on_line(bytes_);
            } else {
                on_line(text::lossy_utf8(bytes_));
            }
        } catch (...) {
        }
        bytes_.clear();
        overflowed_ = false;
    }

private:
    // Keeps the line's start, without a character that the limit would split.
    void cut() {
        bytes_.resize(text::char_boundary_at_most(bytes_, kMaxLineBytes));
        bytes_ += kCutLineMark;
    }

    std::string bytes_;
    bool overflowed_ = false;
};

}  // namespace

void read_lines(int fd, const std::function<void(std::string_view)>& on_line) {
    char buf[8192];
    PendingLine line;
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A last line without a line feed still counts, unless the stream broke.
            if (n == 0 && !line.empty()) line.deliver(false, on_line);
            break;
        }
        // Each byte is looked at once: only the new bytes are searched for a line feed.
        const char* at = buf;
        const char* const end = buf + n;
        while (at < end) {
            const auto* nl = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            if (!nl) {
                line.add(at, static_cast<std::size_t>(end - at));
                break;
            }
            line.add(at, static_cast<std::size_t>(nl - at));
            line.deliver(true, on_line);
            at = nl + 1;
        }
    }
    ::close(fd);
}

}  // namespace orvel
