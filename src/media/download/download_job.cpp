#include "media/download/download_job.hpp"

#include <system_error>
#include <thread>

#include "base/text.hpp"
#include "media/convert/convert.hpp"
#include "media/current_job.hpp"
#include "media/download/download_args.hpp"
#include "media/download/final_path_file.hpp"
#include "media/download/folder_snapshot.hpp"
#include "media/download/format_args.hpp"
#include "media/download/section_check.hpp"
#include "media/output_names.hpp"
#include "media/output_tail.hpp"
#include "media/progress.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {
namespace {

struct YtDlpRun {
    ExitStatus status;
    std::string error_text;
    std::optional<std::string> final_path;
    std::optional<std::string> source_path;  // what yt-dlp's own post-processing took
    bool cancelled = false;
};

// Also the answer when the final path is a file that was in the folder before the run:
// yt-dlp found the user's earlier file there, skipped the download and reported that
// file, which a conversion must neither take nor delete.
std::string no_own_download(std::string_view conversion) {
    return "다운로드 결과 파일 경로를 확인할 수 없어 " + std::string(conversion) +
           " 변환을 진행할 수 없습니다. (같은 영상을 이미 받았다면 기존 파일을 지우고 다시 시도해주세요)";
}

std::string already_there(std::string_view earlier) {
    return "같은 이름의 파일이 이미 있어 새로 받지 않았습니다 (기존 파일은 그대로 두었습니다). 다시 받으려면 "
           "기존 파일을 옮기거나 지운 뒤 시도해주세요: " +
           std::string(earlier);
}

// "title.ext" with `infix` put before the extension, as yt-dlp names a file it set aside.
std::filesystem::path with_infix(const std::filesystem::path& file, std::string_view infix) {
    std::filesystem::path named = file;
    return named.replace_extension(std::string(".") + std::string(infix) + file.extension().native());
}

// After an MP3 run that kept its source: the files yt-dlp would have deleted. They are the
// extraction's source, set aside as "title.orig.mp3" when it bore the MP3's name already,
// and the uncut "title.uncut.mp3" that a removal of segments leaves.
void remove_kept_sources(const FolderSnapshot& before, const std::filesystem::path& source,
                         const std::filesystem::path& final_path) {
    remove_if_made_since(before, source == final_path ? with_infix(source, "orig") : source);
    remove_if_made_since(before, with_infix(final_path, "uncut"));
}

// Starts yt-dlp, keeps it in the current-job slot while it runs, and collects what it
// leaves: exit status, the end of its standard error, the final path it reported and the
// file it handed to its post-processing, if it named one.
Result<YtDlpRun> run_yt_dlp(const AppHandle& app, const std::filesystem::path& yt_dlp,
                            std::vector<std::string> args, const std::filesystem::path& fp_file,
                            const std::filesystem::path& src_file) {
    SpawnSpec spec = make_command(yt_dlp);
    spec.args = std::move(args);
    spec.out = Stdio::pipe;
    spec.err = Stdio::pipe;
    auto child = Subprocess::spawn(spec);
    if (!child) return std::move(child).take_error();
    set_current_pid(static_cast<std::uint32_t>(child->pid()));
    std::thread progress_reader(read_download_progress, child->take_stdout(), std::cref(app));
    YtDlpRun run;
    std::thread error_reader([&run, fd = child->take_stderr()] { run.error_text = collect_download_stderr(fd); });
    auto status = child->wait();
    // Emptied also when the wait failed: the id may no longer name yt-dlp, and a cancel
    // must not signal whatever group takes it over.
    set_current_pid(std::nullopt);
    // The readers end when every holder of the pipes (yt-dlp's own ffmpeg too) has closed
    // them, so they can outlast yt-dlp; none of their reports may follow later ones.
    progress_reader.join();
    error_reader.join();
    run.cancelled = take_confirmed_cancel(static_cast<std::uint32_t>(child->pid()));
    if (!status) return std::move(status).take_error();
    run.status = *status;
    run.final_path = read_final_path(fp_file);
    run.source_path = read_final_path(src_file);
    std::error_code ignored;
    std::filesystem::remove(fp_file, ignored);
    std::filesystem::remove(src_file, ignored);
    return run;
}

}  // namespace

Result<std::string> download_video(const AppHandle& app, const DownloadOptions& opts) {
    const bool premiere = is_premiere_format(opts.format_id);
    if (premiere && opts.split_chapters) return err(std::string(kPremiereSplitRefusal));
    if (auto cut = check_download_section(opts); !cut) return std::move(cut).take_error();

    auto yt_dlp = resolve_binary(app, tool_name("yt-dlp"));
    if (!yt_dlp) return std::move(yt_dlp).take_error();
    auto ffmpeg = resolve_binary(app, tool_name("ffmpeg"));
    if (!ffmpeg) return std::move(ffmpeg).take_error();
    const auto ffmpeg_dir = folder_part(*ffmpeg);
    if (!ffmpeg_dir) return err("ffmpeg 경로 오류");

    const std::filesystem::path fp_file = final_path_file(app.temp_dir);
    const std::filesystem::path src_file = source_path_file(app.temp_dir);
    std::error_code ignored;
    std::filesystem::remove(fp_file, ignored);
    std::filesystem::remove(src_file, ignored);
    const DownloadPaths paths = download_paths(text::lossy_utf8(fp_file.native()), path_arg(*ffmpeg_dir),
                                               opts.output_dir, text::lossy_utf8(src_file.native()));

    const FolderSnapshot before = snapshot_folder(opts.output_dir);
    auto run = run_yt_dlp(app, *yt_dlp, download_args(opts, paths), fp_file, src_file);
    if (!run) return std::move(run).take_error();
    if (!run->status.success()) {
        // The cancel promised to tidy up what the download had begun; other failures leave
        // the partial files for yt-dlp to resume.
        if (run->cancelled) remove_partial_files_since(before);
        if (text::trim(run->error_text).empty()) return err("다운로드 실패 (출력 없음)");
        return err(std::string(tool_error_text(run->error_text)));
    }

    if (opts.format_id == "mp3" && run->source_path) {
        if (named_before(before, *run->source_path)) {
            // The audio came from the earlier file, which may be another video of the same
            // title: what the run made from it goes, the earlier file stays as it is.
            if (run->final_path) {
                remove_if_made_since(before, *run->final_path);
                remove_if_made_since(before, with_infix(*run->final_path, "uncut"));
            }
            return err(already_there(*run->source_path));
        }
        if (run->final_path) remove_kept_sources(before, *run->source_path, *run->final_path);
    }
    const bool is_gif = opts.format_id == "gif";
    if (run->final_path && held_before(before, *run->final_path)) {
        if (premiere || is_gif) return err(no_own_download(premiere ? "ProRes" : "GIF"));
        return err(already_there(*run->final_path));
    }
    if (premiere) {
        if (!run->final_path) return err(no_own_download("ProRes"));
        if (auto converted = convert_to_prores(app, *run->final_path, *ffmpeg, opts.duration_seconds); !converted) {
            return std::move(converted).take_error();
        }
    }
    if (is_gif && run->final_path) {
        if (auto converted = convert_to_gif(app, *run->final_path, *ffmpeg, opts.gif_fps, opts.gif_width);
            !converted) {
            return std::move(converted).take_error();
        }
    }

    DownloadProgress done;
    done.percent = 100;
    done.status = "finished";
    done.message = "완료!";
    emit_progress(app, done);
    return std::string("ok");
}

}  // namespace orvel
