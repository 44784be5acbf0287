#include "base/line_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/text.hpp"

namespace orvel {

void read_lines(int fd, const std::function<void(std::string_view)>& on_line) {
    char buf[8192];
    std::string pending;
    // Only a carriage return before a line feed belongs to the line ending; one that ends
    // the stream is part of the last line.
    auto deliver = [&](std::string_view line, bool ended_by_line_feed) {
        if (ended_by_line_feed && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!text::is_valid_utf8(line)) return false;
        on_line(line);
        return true;
    };
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A last line without a line feed still counts, unless the stream broke.
            if (n == 0 && !pending.empty()) deliver(pending, false);
            break;
        }
        pending.append(buf, static_cast<std::size_t>(n));
        std::size_t start = 0;
        bool stop = false;
        for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
            if (!deliver(std::string_view(pending).substr(start, nl - start), true)) {
                stop = true;
                break;
            }
        }
        if (stop) break;
        pending.erase(0, start);
    }
    ::close(fd);
}

}  // namespace orvel
