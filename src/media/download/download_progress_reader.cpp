/*
 * Builds the handler for yt-dlp's standard output. A line matching "Downloading item N of M"
 * records both counters and yields a "downloading" report, and any other line goes to
 * parse_progress. Each report that results is stamped with the latest counters and emitted, so
 * later percentages carry the item they belong to.
 */
#include "media/download/download_progress_reader.hpp"

#include <charconv>
#include <memory>
#include <string>

#include "base/regex.hpp"
#include "media/progress.hpp"

namespace orvel {
namespace {

// Returns 0 unless the whole view parses as one uint32; for example, "4294967296" overflows and
// gives 0.
std::uint32_t parse_u32_or_zero(std::string_view digits) {
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    return ec == std::errc() && end == digits.data() + digits.size() ? v : 0;
}

}  // namespace

LineHandler read_download_progress(const AppHandle& app) {
    struct Parts {
        Regex item_pattern{R"(Downloading item (\d+) of (\d+))"};
        std::uint32_t current_part = 0;
        std::uint32_t total_parts = 0;
    };
    // Shared, since a handler is copied into the run that reads with it.
    auto parts = std::make_shared<Parts>();
    return [&app, parts](std::string_view line) {
        Parts& p = *parts;
        std::optional<DownloadProgress> report;
        if (auto m = p.item_pattern.search(line)) {
            p.current_part = parse_u32_or_zero((*m)[1]);
            p.total_parts = parse_u32_or_zero((*m)[2]);
            report.emplace();
            report->status = "downloading";
            report->message = "파트 " + std::to_string(p.current_part) + "/" + std::to_string(p.total_parts) + " 시작";
        } else {
            report = parse_progress(line);
        }
        if (!report) return;
        // The counters persist across lines, so until an item line arrives both stay 0 and a
        // single-video download reports 0/0.
        report->current_part = p.current_part;
        report->total_parts = p.total_parts;
        emit_progress(app, *report);
    };
}

}  // namespace orvel
