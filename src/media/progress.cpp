#include "media/progress.hpp"

#include <array>
#include <string>

#include "base/regex.hpp"
#include "media/decimal.hpp"

namespace orvel {
namespace {

struct StepTag {
    std::string_view tag;
    std::string_view status;
    std::string_view message;
    double percent;
};

// Tested in this order; the first tag found in the line wins.
constexpr std::array<StepTag, 7> kStepTags = {{
    {"[Merger]", "merging", "영상+음원 병합 중...", 99},
    {"[Concat]", "merging", "파트 합치는 중...", 99.5},
    {"[ExtractAudio]", "converting", "오디오 추출 중...", 99},
    {"[EmbedThumbnail]", "tagging", "메타데이터 입력 중...", 99.5},
    {"[Metadata]", "tagging", "메타데이터 입력 중...", 99.5},
    {"[Fixup", "converting", "최종 처리 중...", 99.5},
    {"[VideoConvertor]", "converting", "최종 처리 중...", 99.5},
}};

}  // namespace

std::optional<DownloadProgress> parse_progress(std::string_view line) {
    static const Regex pattern(
        R"(\[download\]\s+([\d\.]+)%\s+of\s+~?\s*([\d\.]+\w+)\s+at\s+([\d\.]+\w+/s)\s+ETA\s+(\S+))");
    if (auto m = pattern.search(line)) {
        // A percent such as "1.2.3" makes the whole line uninteresting, tags included.
        const auto percent = parse_decimal((*m)[1]);
        if (!percent) return std::nullopt;
        DownloadProgress p;
        p.percent = *percent;
        p.total_size = std::string((*m)[2]);
        p.speed = std::string((*m)[3]);
        p.eta = std::string((*m)[4]);
        p.status = "downloading";
        return p;
    }
    for (const auto& step : kStepTags) {
        if (line.find(step.tag) == std::string_view::npos) continue;
        DownloadProgress p;
        p.percent = step.percent;
        p.status = std::string(step.status);
        p.message = std::string(step.message);
        return p;
    }
    return std::nullopt;
}

void emit_progress(const AppHandle& app, const DownloadProgress& report) {
    app.emit("download-progress", wire::to_json(report));
}

}  // namespace orvel
