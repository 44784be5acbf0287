#include "media/shorts/shorts_progress.hpp"

#include <algorithm>

#include "base/line_reader.hpp"
#include "base/text.hpp"
#include "media/progress.hpp"

namespace orvel {

void emit_shorts_progress(const AppHandle& app, std::string_view status, std::string message, std::string speed,
                          std::string eta, double percent, std::string total_size) {
    DownloadProgress p;
    p.percent = percent;
    p.speed = std::move(speed);
    p.eta = std::move(eta);
    p.total_size = std::move(total_size);
    p.status = std::string(status);
    p.message = std::move(message);
    emit_progress(app, p);
}

DownloadProgress source_progress_report(const DownloadProgress& line) {
    DownloadProgress r;
    r.status = "downloading";
    r.percent = std::min(line.percent * 0.45 + 5, 50.0);
    r.message = "원본 다운로드 · " + text::one_decimal(line.percent) + "%";
    if (!line.speed.empty()) r.message += " · " + line.speed;
    if (!line.eta.empty()) r.message += " · " + line.eta + " 남음";
    r.speed = line.speed;
    r.eta = line.eta;
    r.total_size = line.total_size;
    return r;
}

LineHandler read_source_progress(const AppHandle& app) {
    return [&app](std::string_view line) {
        const auto parsed = parse_progress(line);
        if (!parsed) return;
        const auto r = source_progress_report(*parsed);
        emit_shorts_progress(app, r.status, r.message, r.speed, r.eta, r.percent, r.total_size);
    };
}

}  // namespace orvel
