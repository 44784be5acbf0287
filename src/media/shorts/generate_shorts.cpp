#include "media/shorts/generate_shorts.hpp"

#include <unistd.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "base/bounded_json.hpp"
#include "base/file_io.hpp"
#include "base/text.hpp"
#include "base/tool_run.hpp"
#include "media/current_job.hpp"
#include "media/delivery/deliver_files.hpp"
#include "media/delivery/save_folder.hpp"
#include "media/folder_message.hpp"
#include "media/job_tools.hpp"
#include "media/media_check.hpp"
#include "media/output_tail.hpp"
#include "media/shorts/peaks.hpp"
#include "media/shorts/sanitize_filename.hpp"
#include "media/shorts/shorts_args.hpp"
#include "media/shorts/shorts_progress.hpp"
#include "media/shorts/shorts_source.hpp"
#include "media/shorts/source_folder.hpp"
#include "media/shorts/source_length.hpp"
#include "media/time_text.hpp"
#include "media/video_probe.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

void report(const AppHandle& app, std::string_view status, std::string message, double percent) {
    emit_shorts_progress(app, status, std::move(message), "", "", percent, "");
}

std::string path_text(const fs::path& p) { return text::lossy_utf8(p.string()); }

Result<json> probe_video(const JobTools& tools, const std::string& cookies, const std::string& url,
                         std::chrono::milliseconds limit) {
    auto line = probe_video_json(tools.yt_dlp, cookies, url, limit);
    if (!line) return std::move(line).take_error();
    return parse_bounded_json(*line);
}

std::string selection_message(const json& info, bool length_known, std::size_t n) {
    const auto heatmap = info.is_object() ? info.find("heatmap") : info.end();
    // Only the array's length counts here, not whether its entries were usable.
    if (length_known && heatmap != info.end() && heatmap->is_array() && !heatmap->empty()) {
        return "유튜브 다시본 구간 데이터로 " + std::to_string(n) + "개 피크 선정";
    }
    return "균등 분할로 " + std::to_string(n) + "개 구간 선정 (heatmap 없음)";
}

std::string estimate_message(std::optional<double> minutes) {
    if (!minutes) return "원본 720p 다운로드 (영상 길이 정보 없음)";
    const auto megabytes = std::max<std::int64_t>(whole_number(std::floor(25 * *minutes)), 1);
    return "원본 720p 다운로드 (" + std::to_string(whole_number(*minutes)) + "분 영상, 예상 ~" +
           std::to_string(megabytes) + "MB)";
}

// Downloads the source into `folder`, which yt-dlp holds with the job; answers the file to
// cut (yt-dlp may have written it under another name).
Result<fs::path> download_source(const AppHandle& app, const JobTools& tools, const ShortsOptions& opts,
                                 const std::string& cookies, const WorkFolder& folder, const fs::path& source,
                                 std::chrono::milliseconds limit) {
    SpawnSpec spec = make_command(tools.yt_dlp);
    spec.args = source_download_args(tools.ffmpeg_location, path_text(source), cookies, opts.url);
    folder.share_with(spec);
    std::string error_lines;
    auto run = run_tool(std::move(spec), {.limit = limit,
                                          .registration = &current_job_registration(),
                                          .out_lines = read_source_progress(app),
                                          .err_lines = collect_error_lines(error_lines)});
    // A failed wait says nothing of the download: the source is left for the next sweep.
    if (!run) return std::move(run).take_error();
    const auto& status = run->status;
    if (!status) {
        remove_quietly(source);
        const auto minutes = std::chrono::duration_cast<std::chrono::seconds>(limit).count() / 60;
        return err("원본 다운로드 " + std::to_string(minutes) + "분 초과 (네트워크/yt-dlp 응답 없음)");
    }
    // A cancel that came as yt-dlp was ending has still answered true: the job ends with it.
    if (run->cancelled || !status->success()) {
        remove_quietly(source);
        // The merge after the download says only "Conversion failed!" when it does not fit.
        if (says_disk_full(error_lines) || folder_is_full(source.parent_path())) return err(temp_full_text(app.temp_dir));
        const std::string last(last_line(error_lines));
        return err("원본 다운로드 실패: " + (error_lines.empty() ? std::string("엔진 종료 코드 비정상") : last));
    }
    std::error_code ec;
    if (fs::exists(source, ec)) return source;
    if (auto other = find_source_temp_file(source.parent_path(), getpid())) return *other;
    return err("원본 임시 파일을 찾을 수 없습니다");
}

std::string clip_file_name(std::string_view title, std::size_t i) {
    return std::string(title) + " - Short " + std::to_string(i) + ".mp4";
}

struct Source {
    fs::path file;
    bool audio = false;
    std::optional<double> audio_end;  // where its sound ends, when it says
};

// Sound that ends this soon after a clip's start may give the clip no sound packet at all.
constexpr double kSoundInClip = 1.0;

// What every clip must hold: the 1080x1920 picture, the source's sound where the source has
// sound over the clip's range, and the range's length.
MediaExpectation clip_expectation(const ClipRange& range, const Source& source) {
    MediaExpectation expected;
    expected.video = true;
    expected.audio = source.audio && (!source.audio_end || *source.audio_end > range.start + kSoundInClip);
    expected.frame = std::pair{1080, 1920};
    expected.length = range.end - range.start;
    expected.length_slack = 1.0;
    return expected;
}

// Each clip is encoded in the job's own folder, which ffmpeg holds with the job while it
// writes there, and the clips reach the user's folder only once every one is whole and
// holds what a short must, all together: a clip half-written, or stopped, or empty, never
// stands under its name there, and a job that fails leaves the folder as it was. A clip of
// the same name already there is replaced.
Status encode_clips(const AppHandle& app, const JobTools& tools, const ShortsOptions& opts,
                    const std::vector<ClipRange>& ranges, std::string_view clip_title, const WorkFolder& folder,
                    const fs::path& clip_dir, const Source& source, std::chrono::milliseconds limit) {
    const fs::path& work_dir = folder.path();
    const std::size_t n = ranges.size();
    const double step = 50.0 / static_cast<double>(n);
    const ClipLayout layout = clip_layout(opts.crop_mode);
    std::vector<Delivery> clips;
    for (std::size_t i = 1; i <= n; ++i) {
        const ClipRange& range = ranges[i - 1];
        const std::string of = std::to_string(i) + "/" + std::to_string(n);
        report(app, "converting",
               "쇼츠 " + of + " 변환 중 (" + clock_text(range.start) + "~" + clock_text(range.end) + ")",
               50 + static_cast<double>(i - 1) * step + 1);
        const fs::path clip = work_dir / clip_file_name(clip_title, i);
        SpawnSpec spec = make_command(tools.ffmpeg);
        spec.args = clip_args(range, path_text(source.file), layout, path_text(clip));
        folder.share_with(spec);
        auto run = run_tool(std::move(spec), {.limit = limit});
        if (!run) return std::move(run).take_error();
        if (!run->status) return err("쇼츠 " + of + " ffmpeg 변환 5분 초과");
        if (!run->status->success()) {
            const std::string cause(cause_line(text::lossy_utf8(run->err)));
            if (says_disk_full(cause) || folder_is_full(work_dir)) return err(temp_full_text(app.temp_dir));
            return err("쇼츠 " + of + " 변환 실패: " + cause);
        }
        // ffmpeg can succeed and still write a clip with nothing to play in it.
        if (const auto fault = check_media(tools.ffprobe, clip, clip_expectation(range, source))) {
            return err("쇼츠 " + of + " 파일이 제대로 만들어지지 않아 지웠습니다: " + *fault +
                       ". 다시 시도해주세요. 계속되면 원본 영상이 온전한지 확인해주세요");
        }
        clips.push_back({clip, true});
        report(app, "converting", "쇼츠 " + of + " 완료", 50 + static_cast<double>(i) * step);
    }
    const DeliveryOutcome placed = deliver_files(clips, clip_dir);
    if (placed.fault == DeliveryOutcome::Fault::none) return {};
    return err(delivery_failure_text("쇼츠 파일", placed, clip_dir));
}

}  // namespace

Result<std::string> generate_shorts(const AppHandle& app, const ShortsOptions& opts, const ShortsLimits& limits) {
    // Refused before anything runs: the chosen folder is used only to place the clips,
    // after the whole source download.
    if (holds_nul(opts.url) || holds_nul(opts.output_dir) || holds_nul(opts.cookies_browser))
        return err(std::string(kNulArgumentText));
    auto tools = find_job_tools(app);
    if (!tools) return std::move(tools).take_error();
    report(app, "downloading", "영상 정보 분석 중...", 0);

    const std::string cookies(text::trim(opts.cookies_browser));
    auto info = probe_video(*tools, cookies, opts.url, limits.probe);
    if (!info) return std::move(info).take_error();

    const auto title_it = info->is_object() ? info->find("title") : info->end();
    const std::string title = title_it != info->end() && title_it->is_string() ? title_it->get<std::string>() : "video";
    const std::string safe_title = sanitize_filename(title);

    const std::uint32_t count = clamp_shorts_count(opts.shorts_count);
    const std::uint32_t clip_seconds = clamp_clip_seconds(opts.clip_duration);
    // Without a length every range would be (0, 0), and ffmpeg takes "-t 0" for no limit at
    // all: the ranges then wait for the length measured on the downloaded source, spread
    // evenly, which always gives `count` of them.
    const double probed_seconds = video_duration(*info);
    const bool length_known = probed_seconds > 0;
    std::vector<ClipRange> ranges;
    if (length_known) ranges = find_peaks(*info, count, clip_seconds);
    const std::size_t n = length_known ? ranges.size() : count;
    const std::optional<double> minutes = length_known ? std::optional(probed_seconds / 60) : std::nullopt;
    report(app, "downloading", selection_message(*info, length_known, n), 2);

    // The clips are placed in it only at the end: a missing folder is made now, so that a
    // folder that cannot be made or written fails before the long source download.
    auto clip_dir = prepare_save_folder(opts.output_dir);
    if (!clip_dir) return std::move(clip_dir).take_error();

    sweep_source_leftovers(app.temp_dir);
    // Removed with whatever yt-dlp left in it when this function returns, however it ends.
    auto folder = make_source_folder(app.temp_dir);
    if (!folder) return std::move(folder).take_error();
    const fs::path source_path = folder->path() / source_file_name(getpid());

    report(app, "downloading", estimate_message(minutes), 3);
    auto source = download_source(app, *tools, opts, cookies, *folder, source_path, limits.source(minutes.value_or(0)));
    if (!source) return std::move(source).take_error();
    // The file, not the description, says how long the source is: the ranges stay inside it.
    const auto facts = probe_media(tools->ffprobe, *source);
    if (!facts || !(facts->duration > 0)) return err("영상 길이를 확인할 수 없어 쇼츠를 만들 수 없습니다");
    // A source whose data stops before its stated end would give clips of nothing past it.
    if (const auto fault = media_fault(*facts, MediaExpectation{})) {
        return err("원본 영상에 문제가 있어 쇼츠를 만들 수 없습니다: " + *fault + ". 다시 시도해주세요");
    }
    ranges = length_known ? fit_to_length(ranges, facts->duration, count, clip_seconds)
                          : find_peaks(json{{"duration", facts->duration}}, count, clip_seconds);
    const std::size_t made = ranges.size();

    report(app, "converting", "✅ 원본 받기 완료 (쇼츠 변환 시작)", 50);
    // Cut for the longest suffix, the last clip's, so that every clip keeps the same title;
    // like the safe title, it ends in no white space.
    const std::string_view clip_title = text::trim_end(fit_file_name(safe_title, clip_file_name("", made)));
    const Source cut_from{*source, facts->audio, facts->audio_end};
    if (auto encoded = encode_clips(app, *tools, opts, ranges, clip_title, *folder, *clip_dir, cut_from, limits.clip);
        !encoded) {
        return std::move(encoded).take_error();
    }

    remove_quietly(*source);
    emit_shorts_progress(app, "finished", "✨ 쇼츠 " + std::to_string(made) + "개 생성 완료!", "", "", 100, "");
    return std::to_string(made) + "개 생성";
}

}  // namespace orvel
