// parse_progress on every line, and the download job's and the shorts job's readers of
// yt-dlp's output on the whole input as a stream.

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "media/download/download_progress_reader.hpp"
#include "media/progress.hpp"
#include "media/shorts/shorts_progress.hpp"

using namespace orvel;
using nlohmann::json;

namespace {

void expect_record(const DownloadProgress& p, std::string_view line) {
    // Infinite when the line's digits are beyond a double: taken as they stand.
    fuzz::expect(!std::isnan(p.percent) && p.percent >= 0, "a line's percent is a non-negative number");
    fuzz::expect(p.current_part == 0 && p.total_parts == 0, "parse_progress leaves the part counters 0");
    if (p.status == "downloading") {
        fuzz::expect(p.message.empty() && line.find("[download]") != std::string_view::npos, "a download line");
    } else {
        fuzz::expect(!p.message.empty() && (p.percent == 99 || p.percent == 99.5), "a step line");
    }
}

// Every payload the reader emits, each checked to be a progress record.
std::vector<json> emitted_by(LineHandler (*reader)(const AppHandle&), std::string_view input) {
    int fds[2];
    fuzz::expect(pipe(fds) == 0, "a pipe");
    // The input is small enough for the pipe's buffer, so it is written before reading.
    fuzz::expect(write(fds[1], input.data(), input.size()) == static_cast<ssize_t>(input.size()), "pipe write");
    close(fds[1]);
    std::vector<json> out;
    AppHandle app;
    app.on_emit = [&](std::string_view event, const std::string& payload) {
        fuzz::expect(event == "download-progress", "the event name");
        out.push_back(fuzz::written_json(payload));
    };
    read_lines(fds[0], reader(app));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 32768) return 0;
    const std::string_view input = fuzz::as_text(data, size);
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t nl = input.find('\n', start);
        const std::string_view line = input.substr(start, nl == std::string_view::npos ? nl : nl - start);
        if (const auto p = parse_progress(line)) {
            expect_record(*p, line);
            const json written = fuzz::written_json(wire::to_json(*p));
            fuzz::expect(std::isfinite(p->percent) ? written["percent"] == p->percent : written["percent"].is_null(),
                         "the percent is written as read, null when not finite");
            const auto shorts = source_progress_report(*p);
            fuzz::expect(shorts.percent >= 5 && shorts.percent <= 50, "the source download is 5..50 of the job");
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }

    for (const json& payload : emitted_by(read_download_progress, input)) {
        fuzz::expect(
            payload["percent"].is_null() || (payload["percent"].is_number() && payload["percent"].get<double>() >= 0),
            "percent >= 0, or null when beyond a double");
        fuzz::expect(payload["current_part"].is_number_unsigned() && payload["total_parts"].is_number_unsigned(),
                     "part counters");
    }
    for (const json& payload : emitted_by(read_source_progress, input)) {
        const json& percent = payload["percent"];
        fuzz::expect(percent.is_number() && percent.get<double>() >= 5 && percent.get<double>() <= 50,
                     "the source download's percent is 5..50");
    }
    return 0;
}
