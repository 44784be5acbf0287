#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

#include "base/file_io.hpp"
#include "base/text.hpp"
#include "base/tool_run.hpp"
#include "media/current_job.hpp"
#include "media/decimal.hpp"
#include "media/download/convert.hpp"
#include "media/media_duration.hpp"
#include "media/output_names.hpp"
#include "media/output_tail.hpp"
#include "media/progress.hpp"
#include "media/time_text.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {

DownloadProgress converting_report(std::string message, double percent) {
    DownloadProgress p;
    p.percent = percent;
    p.status = "converting";
    p.message = std::move(message);
    return p;
}

std::optional<DownloadProgress> prores_progress(std::string_view line, double duration) {
    // "out_time=" exactly: out_time_ms and out_time_us carry other units.
    if (line.size() <= 8 || !line.starts_with("out_time") || line[8] != '=') return std::nullopt;
    const std::string_view value = text::trim(line.substr(9));
    std::string_view pieces[3];
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        const std::size_t colon = value.find(':', start);
        if (count == 3) return std::nullopt;
        pieces[count++] = value.substr(start, colon == std::string_view::npos ? colon : colon - start);
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (count != 3) return std::nullopt;
    const auto num = [](std::string_view s) { return parse_decimal(s).value_or(0.0); };
    const double t = num(pieces[0]) * 3600 + num(pieces[1]) * 60 + num(pieces[2]);
    if (duration > 0) {
        const double p = std::clamp(t / duration * 100, 0.0, 99.9);
        return converting_report("Premiere용 ProRes 변환 중 · " + text::no_decimal(p) + "%", p);
    }
    return converting_report("Premiere용 ProRes 변환 중 · " + clock_text(t), 99);
}

LineHandler read_prores_progress(const AppHandle& app, double duration) {
    return [&app, duration](std::string_view line) {
        if (auto report = prores_progress(line, duration)) emit_progress(app, *report);
    };
}

std::string conversion_cancelled_text(std::string_view conversion) {
    return std::string(conversion) + " 변환이 취소되었습니다";
}

double prores_duration(const std::filesystem::path& ffmpeg, const std::string& input, double fallback_seconds) {
    return measured_duration(ffmpeg, input).value_or(fallback_seconds);
}

Status convert_to_prores(const AppHandle& app, const std::string& input, const std::filesystem::path& ffmpeg,
                         std::uint64_t duration_seconds, bool* cancelled, const JobFolder* folder) {
    const std::filesystem::path source(input);
    if (!entry_exists(source)) return err("변환할 원본 파일을 찾을 수 없습니다");
    const auto result = sibling_output(source, ".mov");
    const auto work = sibling_output(source, ".mov.part");
    std::error_code ignored;
    std::filesystem::remove(work, ignored);

    const double duration = prores_duration(ffmpeg, input, static_cast<double>(duration_seconds));
    emit_progress(app, converting_report("Premiere용 ProRes 변환 시작...", 0));

    SpawnSpec spec = make_command(ffmpeg);
    spec.args = {"-y",          "-i",   path_arg(source), "-c:v", "prores_ks", "-profile:v", "3",      "-pix_fmt",
                 "yuv422p10le", "-c:a", "pcm_s16le",      "-ar",  "48000",     "-progress",  "pipe:1", "-nostats",
                 "-f",          "mov",  path_arg(work)};
    if (folder) folder->share_with(spec);
    TailLines error_lines(kProresErrorLines);
    auto run = run_tool(std::move(spec), {.registration = &current_job_registration(),
                                          .out_lines = read_prores_progress(app, duration),
                                          .err_lines = error_lines.handler()});
    if (!run) return std::move(run).take_error();
    if (cancelled) *cancelled = run->cancelled;

    const auto size = std::filesystem::file_size(work, ignored);
    const bool written = !ignored && size > 1024;
    if (run->cancelled || !run->status->success() || !written) {
        std::filesystem::remove(work, ignored);
        if (run->cancelled) return err(conversion_cancelled_text("ProRes"));
        return err("ProRes 변환 실패 (원본 파일은 그대로 남아 있음): " + std::string(cause_line(error_lines.text())));
    }
    // No removal of an older result first: the rename replaces it in one step, so a
    // rename that fails leaves it in place.
    std::error_code moved;
    std::filesystem::rename(work, result, moved);
    if (moved) return err("변환 파일 이동 실패: " + text::os_error(moved.value()));
    // A source that was a .mov already has just been replaced by its result, which stays.
    // unlink, not filesystem::remove: a source that vanished meanwhile is a failure to report too.
    if (result != source && ::unlink(source.c_str()) != 0) {
        emit_progress(
            app, converting_report("변환 완료 · 원본(" + input + ")은 삭제 실패로 남아 있음: " + text::os_error(errno),
                                   99.9));
    }
    return {};
}

}  // namespace orvel
