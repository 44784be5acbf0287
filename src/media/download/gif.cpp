#include <system_error>

#include "base/text.hpp"
#include "base/tool_run.hpp"
#include "media/current_job.hpp"
#include "media/download/convert.hpp"
#include "media/output_names.hpp"
#include "media/output_tail.hpp"
#include "media/progress.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {

Status convert_to_gif(const AppHandle& app, const std::string& input, const std::filesystem::path& ffmpeg,
                      std::uint32_t fps, std::uint32_t width, bool* cancelled, const JobFolder* folder) {
    emit_progress(app, converting_report("GIF 변환 중 (ffmpeg)...", 99));
    const std::filesystem::path source(input);
    const auto result = sibling_output(source, ".gif");
    // Written beside the download and named only once whole: a conversion stopped part-way
    // leaves no GIF under its name, and a download that is a GIF already is kept until then.
    const auto gif = sibling_output(source, ".gif.part");
    const std::string filter = "fps=" + std::to_string(fps == 0 ? 15 : fps) +
                               ",scale=" + std::to_string(width == 0 ? 480 : width) + ":-1:flags=lanczos";
    SpawnSpec spec = make_command(ffmpeg);
    spec.args = {"-y", "-i", path_arg(source), "-vf", filter, "-loop", "0", "-f", "gif", path_arg(gif)};
    if (folder) folder->share_with(spec);
    // Cancellable like the download before it: a user who cancels now gets no file at all.
    auto run = run_tool(std::move(spec), {.registration = &current_job_registration()});
    std::error_code ignored;
    if (!run) {
        std::filesystem::remove(gif, ignored);
        return std::move(run).take_error();
    }
    if (cancelled) *cancelled = run->cancelled;
    if (run->cancelled || !run->status->success()) {
        // What a failed run wrote is no GIF to keep; the downloaded file stays.
        std::filesystem::remove(gif, ignored);
        if (run->cancelled) return err(conversion_cancelled_text("GIF"));
        return err("GIF 변환 실패: " + std::string(cause_line(text::lossy_utf8(run->err))));
    }
    std::error_code moved;
    std::filesystem::rename(gif, result, moved);
    if (moved) {
        std::filesystem::remove(gif, ignored);
        return err("변환 파일 이동 실패: " + text::os_error(moved.value()));
    }
    if (result != source) std::filesystem::remove(source, ignored);
    return {};
}

}  // namespace orvel
