#include "media/output_tail.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/system_calls.hpp"
#include "base/text.hpp"

namespace orvel {
namespace {

// ": " and the system's text of each error number it knows.
const std::vector<std::string>& system_error_endings() {
    static const std::vector<std::string> endings = [] {
        std::vector<std::string> all;
        for (int errnum = 1; errnum < 256; ++errnum) {
            const std::string text = system_message(errnum);
            if (!text.starts_with("Unknown error")) all.push_back(": " + text);
        }
        return all;
    }();
    return endings;
}

}  // namespace

LineHandler TailLines::handler() {
    return [this](std::string_view line) {
        kept_.emplace_back(line);
        if (kept_.size() > max_lines_) kept_.pop_front();
    };
}

std::string TailLines::text() const {
    std::string out;
    for (const auto& line : kept_) {
        if (&line != &kept_.front()) out += '\n';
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

std::string_view cause_line(std::string_view error_text) {
    const auto& endings = system_error_endings();
    std::optional<std::string_view> cause;
    for (std::size_t start = 0; start < error_text.size();) {
        const std::size_t end = std::min(error_text.find('\n', start), error_text.size());
        std::string_view line = error_text.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Progress lines end with a carriage return only, so a message may follow one.
        if (const std::size_t cr = line.rfind('\r'); cr != std::string_view::npos) line.remove_prefix(cr + 1);
        if (std::any_of(endings.begin(), endings.end(), [&](const std::string& e) { return line.ends_with(e); })) {
            cause = line;
        }
    }
    return cause.value_or(last_line(error_text));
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
