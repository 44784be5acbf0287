#include "media/shorts/shorts_progress.hpp"

#include <algorithm>
#include <cstdio>

#include "base/line_reader.hpp"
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
    app.emit("download-progress", wire::to_json(p));
}

DownloadProgress source_progress_report(const DownloadProgress& line) {
    char pct[64];
    std::snprintf(pct, sizeof pct, "%.1f", line.percent);
    DownloadProgress r;
    r.status = "downloading";
    r.percent = std::min(line.percent * 0.45 + 5, 50.0);
    r.message = std::string("원본 다운로드 · ") + pct + "%";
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
