#include "media/download/download_video.hpp"

#include <algorithm>
#include <system_error>

#include "base/file_io.hpp"
#include "base/text.hpp"
#include "base/tool_run.hpp"
#include "media/current_job.hpp"
#include "media/delivery/deliver_files.hpp"
#include "media/delivery/save_folder.hpp"
#include "media/download/convert.hpp"
#include "media/download/delivery_check.hpp"
#include "media/download/download_args.hpp"
#include "media/download/download_progress_reader.hpp"
#include "media/download/final_path_file.hpp"
#include "media/download/format_args.hpp"
#include "media/download/job_files.hpp"
#include "media/download/job_folder.hpp"
#include "media/download/option_check.hpp"
#include "media/download/section_check.hpp"
#include "media/folder_message.hpp"
#include "media/job_tools.hpp"
#include "media/output_names.hpp"
#include "media/output_tail.hpp"
#include "media/progress.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;

struct YtDlpRun {
    ExitStatus status;
    std::string error_text;
    std::vector<ReportedFile> reported;  // several for a post of several videos
    bool cancelled = false;
};

std::string no_own_download(std::string_view conversion) {
    return "다운로드 결과 파일 경로를 확인할 수 없어 " + std::string(conversion) +
           " 변환을 진행할 수 없습니다. (같은 영상을 이미 받았다면 기존 파일을 지우고 다시 시도해주세요)";
}

// A run that ended well but reported no file has given nothing that can be checked.
constexpr std::string_view kNothingReported =
    "다운로드 결과 파일 경로를 확인할 수 없어 저장하지 않았습니다. 다시 시도해주세요.";

// The run's files stay in its folder, so that a retry once the name is free saves them
// without downloading again.
std::string name_taken(const fs::path& earlier) {
    return "같은 이름의 파일이 이미 있어 받은 파일을 저장하지 않았습니다 (기존 파일은 그대로 두었습니다). 기존 "
           "파일을 옮기거나 지운 뒤 다시 시도해주세요: " +
           earlier.string();
}

// Moves the checked files into the user's folder and, once they are there, removes the
// job's folder; after a failure the files wait there for a retry, which takes over all but
// the conversions' results: a retry converts afresh.
DeliveryOutcome deliver_and_tidy(const JobFolder& job, const std::vector<JobFile>& files,
                                 const std::vector<fs::path>& converted, const fs::path& output_dir) {
    std::vector<Delivery> deliveries;
    std::vector<fs::path> kept;
    for (const auto& f : files) {
        // A conversion's result takes the place of an earlier one of its name, as a
        // conversion always has; what yt-dlp made never does.
        const bool result = std::find(converted.begin(), converted.end(), f.path) != converted.end();
        // Subtitles of another kind of the same video, saved before, are these subtitles.
        deliveries.push_back({f.path, result, !f.reported});
        if (!result) kept.push_back(f.path);
    }
    DeliveryOutcome delivered = deliver_files(deliveries, output_dir);
    if (delivered.fault == DeliveryOutcome::Fault::none) {
        job.remove_all();
    } else {
        job.keep_for_retry(kept);
    }
    return delivered;
}

// Starts yt-dlp in the job's folder, which it holds with the job, keeps it in the
// current-job slot while it runs, and collects what it leaves: exit status, the end of its
// standard error and the final path it reported.
Result<YtDlpRun> run_yt_dlp(const AppHandle& app, const fs::path& yt_dlp, std::vector<std::string> args,
                            const JobFolder& job, const fs::path& fp_file) {
    SpawnSpec spec = make_command(yt_dlp);
    spec.args = std::move(args);
    spec.cwd = job.path();
    job.share_with(spec);
    TailLines error_lines(kDownloadErrorLines);
    auto ran = run_tool(std::move(spec), {.registration = &current_job_registration(),
                                          .out_lines = read_download_progress(app),
                                          .err_lines = error_lines.handler()});
    if (!ran) return std::move(ran).take_error();
    YtDlpRun run;
    run.status = *ran->status;
    run.cancelled = ran->cancelled;
    run.error_text = error_lines.text();
    run.reported = read_reported_files(fp_file);
    remove_quietly(fp_file);
    return run;
}

}  // namespace

Result<std::string> download_video(const AppHandle& app, const DownloadOptions& opts) {
    const bool premiere = is_premiere_format(opts.format_id);
    const bool is_gif = opts.format_id == "gif";
    const bool cut = !text::trim(opts.download_section).empty();
    if (premiere && opts.split_chapters) return err(std::string(kPremiereSplitRefusal));
    if (is_gif && opts.split_chapters) return err(std::string(kGifSplitRefusal));
    if (cut && opts.split_chapters) return err(std::string(kCutSplitRefusal));
    if (auto section = check_download_section(opts); !section) return std::move(section).take_error();
    if (auto rate = check_rate_limit(opts); !rate) return std::move(rate).take_error();
    if (auto gif = check_gif_settings(opts); !gif) return std::move(gif).take_error();

    auto tools = find_job_tools(app);
    if (!tools) return std::move(tools).take_error();

    auto save_folder = prepare_save_folder(opts.output_dir);
    if (!save_folder) return std::move(save_folder).take_error();
    const fs::path& output_dir = *save_folder;
    remove_stale_staging(output_dir);
    const fs::path stable_job = job_folder_path(app.temp_dir, opts);
    sweep_old_job_folders(app.temp_dir, stable_job);
    auto taken = JobFolder::take(stable_job);
    if (!taken) return std::move(taken).take_error();
    const JobFolder& job = *taken;
    // ffmpeg writes a cut; yt-dlp would resume its partial file as a byte range of the
    // whole source. A cut starts afresh.
    const KeptFiles kept = job.take_over(cut);

    const fs::path fp_file = final_path_file(job.path());
    // Only yt-dlp's own conversion, the MP3's, deletes what it started from.
    const fs::path source_file = opts.format_id == "mp3" ? source_path_file(job.path()) : fs::path();
    // Named relative to yt-dlp's output subfolder: the name goes through yt-dlp's
    // templates, which a temporary folder's path must not.
    DownloadPaths paths = download_paths("../" + fp_file.filename().string(), tools->ffmpeg_location);
    if (!source_file.empty()) paths.source_path_file = "../" + source_file.filename().string();
    // A conversion's result is another file, asked of ffprobe once it is made.
    std::optional<EarlyProbes> early;
    if (!premiere && !is_gif) early.emplace(tools->ffprobe, job.path(), job.output_dir(), fp_file, source_file);
    auto run = run_yt_dlp(app, tools->yt_dlp, download_args(opts, paths), job, fp_file);
    if (early) early->stop();
    if (!source_file.empty()) remove_quietly(source_file);
    if (!run) {
        job.keep_for_retry();
        return std::move(run).take_error();
    }
    // A cancel that came as yt-dlp was ending has still answered true: the job ends with it.
    if (run->cancelled || !run->status.success()) {
        // A full temporary folder must not stay full of this run's partial files; the
        // cancel promised to tidy up what the download had begun; other failures leave
        // the partial files for yt-dlp to resume (a folder left empty goes).
        // A merge or conversion of yt-dlp's that ran out of room says only that it failed.
        const bool disk_full = says_disk_full(run->error_text) || folder_is_full(job.path());
        if (run->cancelled || disk_full) {
            job.remove_all();
        } else {
            job.keep_for_retry();
        }
        if (disk_full) return err(temp_full_text(app.temp_dir));
        if (text::trim(run->error_text).empty()) return err("다운로드 실패 (출력 없음)");
        return err(std::string(tool_error_text(run->error_text)));
    }

    auto finals = reported_outputs(job.path(), job.output_dir(), run->reported);
    if (!finals) {
        job.remove_all();
        if (finals.error() == kReportedFileGone && (premiere || is_gif))
            return err("변환할 원본 파일을 찾을 수 없습니다");
        return std::move(finals).take_error();
    }
    if (finals->empty()) {
        job.remove_all();
        if (premiere || is_gif) return err(no_own_download(premiere ? "ProRes" : "GIF"));
        return err(std::string(kNothingReported));
    }
    const std::size_t reported_count = finals->size();
    auto files = with_companions(job.output_dir(), std::move(*finals), kept);
    if (!files) {
        job.remove_all();
        return std::move(files).take_error();
    }
    // Every video of the run is converted, the several of a post too; the results replace
    // earlier ones of their names.
    std::vector<fs::path> converted;
    for (auto& source : *files) {
        if (!premiere && !is_gif) break;
        if (!source.reported) continue;
        // A conversion makes a whole file of whatever it is given, a download cut short too.
        auto source_length = check_conversion_source(tools->ffprobe, opts, source, reported_count);
        if (!source_length) {
            job.remove_all();
            return std::move(source_length).take_error();
        }
        const fs::path result = sibling_output(source.path, premiere ? ".mov" : ".gif");
        bool cancelled = false;
        Status conversion = premiere ? convert_to_prores(app, source.path.string(), tools->ffmpeg,
                                                         opts.duration_seconds, &cancelled, &job)
                                     : convert_to_gif(app, source.path.string(), tools->ffmpeg, opts.gif_fps,
                                                      opts.gif_width, &cancelled, &job);
        if (cancelled) {
            // The user asked for nothing of this job: the save folder stays as it was.
            job.remove_all();
            return std::move(conversion).take_error();
        }
        if (!conversion) {
            // A work file that did not fit is gone by now: ffmpeg's own words say it.
            if (says_disk_full(conversion.error()) || folder_is_full(job.path())) {
                job.remove_all();
                return err(temp_full_text(app.temp_dir));
            }
            // The downloads stay the user's, as the message says, with what was converted
            // before and the companions; they are checked like any other. Nothing else
            // that the folder holds goes with them (a conversion's partial file).
            std::vector<JobFile> kept_back = *files;
            for (auto& f : kept_back) f.reported = false;
            if (check_delivered_media(tools->ffprobe, opts, kept_back)) {
                deliver_and_tidy(job, kept_back, converted, output_dir);
            } else {
                job.remove_all();
            }
            return std::move(conversion).take_error();
        }
        converted.push_back(result);
        source.path = result;
        source.duration = *source_length;
    }
    if (auto checked = check_delivered_media(tools->ffprobe, opts, *files, early ? &*early : nullptr); !checked) {
        job.remove_all();
        return std::move(checked).take_error();
    }
    const DeliveryOutcome delivered = deliver_and_tidy(job, *files, converted, output_dir);
    if (delivered.fault == DeliveryOutcome::Fault::name_taken && delivered.left.empty())
        return err(name_taken(delivered.file));
    if (delivered.fault != DeliveryOutcome::Fault::none)
        return err(delivery_failure_text("받은 파일", delivered, output_dir));

    DownloadProgress done;
    done.percent = 100;
    done.status = "finished";
    done.message = "완료!";
    emit_progress(app, done);
    return std::string("ok");
}

}  // namespace orvel
