#include <charconv>
#include <string>

#include "base/line_reader.hpp"
#include "base/regex.hpp"
#include "media/progress.hpp"

namespace orvel {
namespace {

std::uint32_t parse_u32_or_zero(std::string_view digits) {
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    return ec == std::errc() && end == digits.data() + digits.size() ? v : 0;
}

}  // namespace

void read_download_progress(int fd, const AppHandle& app) {
    const Regex item_pattern(R"(Downloading item (\d+) of (\d+))");
    std::uint32_t current_part = 0;
    std::uint32_t total_parts = 0;
    read_lines(fd, [&](std::string_view line) {
        std::optional<DownloadProgress> report;
        if (auto m = item_pattern.search(line)) {
            current_part = parse_u32_or_zero((*m)[1]);
            total_parts = parse_u32_or_zero((*m)[2]);
            report.emplace();
            report->status = "downloading";
            report->message = "파트 " + std::to_string(current_part) + "/" + std::to_string(total_parts) + " 시작";
        } else {
            report = parse_progress(line);
        }
        if (!report) return;
        report->current_part = current_part;
        report->total_parts = total_parts;
        app.emit("download-progress", wire::to_json(*report));
    });
}

}  // namespace orvel
