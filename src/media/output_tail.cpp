#include "media/output_tail.hpp"

#include <deque>

#include "base/line_reader.hpp"
#include "base/text.hpp"

namespace orvel {

std::string collect_tail_lines(int fd, std::size_t max_lines) {
    std::deque<std::string> kept;
    read_lines(fd, [&](std::string_view line) {
        kept.emplace_back(line);
        if (kept.size() > max_lines) kept.pop_front();
    });
    std::string out;
    for (const auto& line : kept) {
        if (&line != &kept.front()) out += '\n';
        out += line;
    }
    return out;
}

std::string_view last_line(std::string_view text) {
    bool ended_by_line_feed = false;
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
        ended_by_line_feed = true;
    }
    const std::size_t nl = text.rfind('\n');
    std::string_view line = nl == std::string_view::npos ? text : text.substr(nl + 1);
    // Only a carriage return that stood before a line feed belongs to the line ending.
    if (ended_by_line_feed && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::string_view tool_error_text(std::string_view error_text) {
    constexpr std::string_view kTraceback = "Traceback (most recent call last):";
    for (std::size_t at = error_text.find(kTraceback); at != std::string_view::npos;
         at = error_text.find(kTraceback, at + 1)) {
        if (at == 0 || error_text[at - 1] == '\n') return text::trim(last_line(text::trim(error_text)));
    }
    return error_text;
}

}  // namespace orvel
