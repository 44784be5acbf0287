#include "media/download/section_check.hpp"

#include <limits>
#include <optional>
#include <string>

#include "base/text.hpp"
#include "media/time_text.hpp"

namespace orvel {
namespace {

constexpr double kOpenEnd = std::numeric_limits<double>::infinity();

// "[[H:]M:]S" with an optional fraction of the seconds, as the page writes it
// (00:01:30) and as yt-dlp reads it; nothing for any other form.
std::optional<double> clock_seconds(std::string_view s) {
    double total = 0;
    int groups = 0;
    while (true) {
        std::size_t digits = 0;
        double group = 0;
        while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') {
            group = group * 10 + (s[digits] - '0');
            ++digits;
        }
        if (digits == 0 || ++groups > 3) return std::nullopt;
        total = total * 60 + group;
        s.remove_prefix(digits);
        if (s.empty()) return total;
        if (s.front() == '.') break;
        if (s.front() != ':') return std::nullopt;
        s.remove_prefix(1);
    }
    double scale = 0.1;
    s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        total += (c - '0') * scale;
        scale /= 10;
    }
    return total;
}

// yt-dlp's defaults: an empty start is the beginning, an empty end or "inf" the end.
std::optional<double> bound(std::string_view s, double when_empty) {
    s = text::trim(s);
    if (s.empty()) return when_empty;
    if (when_empty == kOpenEnd && (s == "inf" || s == "infinite")) return kOpenEnd;
    return clock_seconds(s);
}

}  // namespace

Status check_download_section(const DownloadOptions& opts) {
    const std::string_view section = text::trim(opts.download_section);
    const std::size_t dash = section.find('-');
    if (dash == std::string_view::npos || section.find('-', dash + 1) != std::string_view::npos) return {};
    const auto start = bound(section.substr(0, dash), 0);
    const auto end = bound(section.substr(dash + 1), kOpenEnd);
    if (!start || !end) return {};
    std::string start_text(text::trim(section.substr(0, dash)));
    if (start_text.empty()) start_text = clock_text(0);
    if (*end <= *start) {
        return err("구간 자르기의 끝 시각(" + std::string(text::trim(section.substr(dash + 1))) + ")이 시작 시각(" +
                   start_text + ")보다 뒤여야 합니다. 구간을 다시 지정해주세요.");
    }
    // The length is whole seconds cut down: a start at it leaves less than a second.
    const auto length = static_cast<double>(opts.duration_seconds);
    if (opts.duration_seconds > 0 && *start >= length) {
        return err("구간 자르기의 시작 시각(" + start_text + ")이 영상 길이(" + clock_text(length) +
                   ")보다 앞서야 합니다. 구간을 다시 지정해주세요.");
    }
    return {};
}

}  // namespace orvel
