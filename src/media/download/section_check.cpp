#include "media/download/section_check.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "base/subprocess.hpp"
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

// "1h2m3.5s", "90s", "1m": the unit forms yt-dlp reads too, each unit at most once and in
// this order.
std::optional<double> unit_seconds(std::string_view s) {
    static constexpr std::pair<char, double> kUnits[] = {{'h', 3600}, {'m', 60}, {'s', 1}};
    double total = 0;
    std::size_t next_unit = 0;
    while (!s.empty()) {
        const std::size_t unit = s.find_first_of("hms");
        if (unit == 0 || unit == std::string_view::npos) return std::nullopt;
        while (next_unit < std::size(kUnits) && kUnits[next_unit].first != s[unit]) ++next_unit;
        if (next_unit == std::size(kUnits)) return std::nullopt;
        const auto amount = clock_seconds(s.substr(0, unit));
        if (!amount || s.substr(0, unit).find(':') != std::string_view::npos) return std::nullopt;
        total += *amount * kUnits[next_unit++].second;
        s.remove_prefix(unit + 1);
    }
    return total;
}

// A start or an end: a clock time or a unit form; an end may also be "inf", the end.
std::optional<double> bound(std::string_view s, bool is_end) {
    s = text::trim(s);
    if (s.empty()) return std::nullopt;
    if (is_end && (s == "inf" || s == "infinite")) return kOpenEnd;
    if (auto clock = clock_seconds(s)) return clock;
    return unit_seconds(s);
}

std::string malformed(std::string_view section) {
    return "구간 자르기는 \"시작-끝\" 형식으로 지정해주세요 (예: 00:01:00-00:02:30, 끝까지는 00:01:00-inf): " +
           std::string(section);
}

}  // namespace

std::string section_arg(std::string_view download_section) {
    const std::string_view section = text::trim(download_section);
    const std::size_t dash = section.find('-');
    if (dash == std::string_view::npos || bound(section.substr(dash + 1), true) != kOpenEnd)
        return "*" + std::string(section);
    // More than a hundred thousand hours: past the end of anything there is to download.
    return "*" + std::string(section.substr(0, dash)) + "-360000000";
}

std::optional<double> section_length(const DownloadOptions& opts) {
    const std::string_view section = text::trim(opts.download_section);
    const std::size_t dash = section.find('-');
    if (section.empty() || dash == std::string_view::npos) return std::nullopt;
    const auto start = bound(section.substr(0, dash), false);
    auto end = bound(section.substr(dash + 1), true);
    if (!start || !end) return std::nullopt;
    if (opts.duration_seconds > 0) end = std::min(*end, static_cast<double>(opts.duration_seconds));
    if (*end == kOpenEnd || *end <= *start) return std::nullopt;
    return *end - *start;
}

Status check_download_section(const DownloadOptions& opts) {
    const std::string_view section = text::trim(opts.download_section);
    if (section.empty()) return {};
    // Refused as every argument holding one is, and kept out of the message.
    if (holds_nul(section)) return err(std::string(kNulArgumentText));
    // One range, both ends named: yt-dlp would take an open end as the end and several
    // ranges as several files of one name, and neither could be checked against the span.
    const std::size_t dash = section.find('-');
    if (dash == std::string_view::npos || section.find('-', dash + 1) != std::string_view::npos)
        return err(malformed(section));
    const auto start = bound(section.substr(0, dash), false);
    const auto end = bound(section.substr(dash + 1), true);
    if (!start || !end) return err(malformed(section));
    const std::string start_text(text::trim(section.substr(0, dash)));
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
