// Two measurements of the download job, printed side by side:
//  1. download_video through orvel-invoke against the same yt-dlp command line run
//     directly, alternating, several rounds, on a loopback video of about 128 MiB: the
//     ratio of the medians (the job's own overhead; goal at most 1.02).
//  2. What ffprobe's check of one delivered file costs.
//  3. parse_progress lines per second over the progress lines the direct runs printed.
//
// Usage: media_bench [ROUNDS]   (default 5; needs /usr/bin/yt-dlp, ffmpeg and ffprobe)
// The video is made with ffmpeg on the first run and kept in the temporary folder.

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/subprocess.hpp"
#include "media/download/download_args.hpp"
// Built against earlier versions of the job too, which had no check of the delivered file.
#if __has_include("media/media_check.hpp")
#include "media/media_check.hpp"
#define ORVEL_BENCH_MEDIA_CHECK 1
#endif
#include "media/progress.hpp"
#include "tools/tools_dir.hpp"

namespace fs = std::filesystem;
using namespace orvel;
using Clock = std::chrono::steady_clock;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double seconds_of(const std::function<void()>& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void clear_folder(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
}

bool ran_well(const std::string& program, std::vector<std::string> args) {
    SpawnSpec spec;
    spec.program = program;
    spec.args = std::move(args);
    auto run = run_collect(spec);
    if (run && run->status.success()) return true;
    std::fprintf(stderr, "%s failed: %s\n", program.c_str(), run ? run->err.c_str() : run.error().c_str());
    return false;
}

// About 128 MiB of real video: a few seconds of noise at a high bitrate, repeated without
// re-encoding. Made once; later runs take the kept file.
fs::path big_video(const fs::path& cache) {
    const fs::path video = cache / "big.mp4";
    if (fs::exists(video)) return video;
    fs::create_directories(cache);
    const fs::path piece = cache / "piece.mp4", part = cache / "big.part.mp4";
    const bool made = ran_well("/usr/bin/ffmpeg", {"-v",
                                                   "error",
                                                   "-y",
                                                   "-f",
                                                   "lavfi",
                                                   "-i",
                                                   "testsrc=size=1280x720:rate=25,noise=alls=60:allf=t",
                                                   "-f",
                                                   "lavfi",
                                                   "-i",
                                                   "sine=frequency=440:sample_rate=44100",
                                                   "-t",
                                                   "4",
                                                   "-c:v",
                                                   "mpeg4",
                                                   "-q:v",
                                                   "2",
                                                   "-c:a",
                                                   "aac",
                                                   piece.string()}) &&
                      fs::file_size(piece) > 0;
    if (!made) std::exit(1);
    const auto loops = static_cast<long>((std::uintmax_t{128} << 20) / fs::file_size(piece));
    if (!ran_well("/usr/bin/ffmpeg", {"-v", "error", "-y", "-stream_loop", std::to_string(std::max(0L, loops - 1)),
                                      "-i", piece.string(), "-c", "copy", "-movflags", "+faststart", part.string()}))
        std::exit(1);
    fs::rename(part, video);
    fs::remove(piece);
    return video;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path root = fs::temp_directory_path() / ("orvel-media-bench-" + std::to_string(getpid()));
    const fs::path bins = root / "binaries", served = root / "served", out = root / "out", tmp = root / "tmp";
    for (const auto& d : {bins, served, out, tmp}) fs::create_directories(d);
    for (const char* tool : {"yt-dlp", "ffmpeg", "ffprobe"})
        fs::create_symlink(fs::path("/usr/bin") / tool, bins / tool);
    const fs::path video = big_video(fs::temp_directory_path() / "orvel-media-bench-cache");
    fs::create_symlink(video, served / "big.mp4");

    httplib::Server server;
    server.set_mount_point("/", served.string());
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/big.mp4";

    DownloadOptions opts;
    opts.url = url;
    opts.format_id = "mp4-best";
    opts.output_dir = out.string();
    const std::string opts_json =
        nlohmann::json{{"opts", {{"url", url}, {"format_id", opts.format_id}, {"output_dir", opts.output_dir}}}}.dump();
    // The direct run gets the job's own command line, final-path file included, and runs
    // in the output folder, as the job runs it in a folder of its own.
    const auto direct_args =
        download_args(opts, download_paths((tmp / "orvelydl-fp-direct.txt").string(), bins.string()));

    // Every progress line of both runs is kept: far beyond the bound of a tool's answer.
    const OutputLimits kWholeOutput{.out = std::size_t{1} << 30};
    std::vector<double> via_job, direct;
    std::vector<std::string> progress_lines;
    auto run_job = [&] {
        clear_folder(out);
        via_job.push_back(seconds_of([&] {
            SpawnSpec spec;
            spec.program = ORVEL_INVOKE;
            spec.args = {"--data-dir", root.string(), "download_video", opts_json};
            spec.env_overlay = {{"TMPDIR", tmp.string()}};
            auto run = run_collect(spec, kWholeOutput);
            if (!run || run->status.code != 0) std::fprintf(stderr, "job run failed\n");
        }));
    };
    auto run_direct = [&] {
        clear_folder(out);
        direct.push_back(seconds_of([&] {
            SpawnSpec spec = make_command(bins / "yt-dlp");
            spec.args = direct_args;
            spec.cwd = out;
            auto run = run_collect(spec, kWholeOutput);
            if (!run || run->status.code != 0) std::fprintf(stderr, "direct run failed\n");
            if (run && progress_lines.size() < 5000) {
                std::istringstream in(run->out);
                for (std::string l; std::getline(in, l);) {
                    if (l.starts_with("[download]")) progress_lines.push_back(l);
                }
            }
        }));
    };
    // Alternate which goes first, so neither side always meets a cold or a warm cache.
    for (int r = 0; r < rounds; ++r) {
        if (r % 2) {
            run_direct();
            run_job();
        } else {
            run_job();
            run_direct();
        }
    }
    server.stop();
    listener.join();
    fs::remove_all(root);

    std::printf("download_video via orvel-invoke: median %.3f s over %d runs\n", median(via_job), rounds);
    std::printf("yt-dlp run directly:              median %.3f s over %d runs\n", median(direct), rounds);
    std::printf("ratio of medians (goal <= 1.02):  %.4f\n", median(via_job) / median(direct));
    // Each round's two runs follow each other, so their ratio sees the same load of the machine.
    std::vector<double> paired;
    for (std::size_t i = 0; i < via_job.size() && i < direct.size(); ++i) paired.push_back(via_job[i] / direct[i]);
    std::printf("median of the rounds' ratios:     %.4f\n", median(paired));
    std::printf("served video: %.1f MiB\n", static_cast<double>(fs::file_size(video)) / (1 << 20));

#ifdef ORVEL_BENCH_MEDIA_CHECK
    std::vector<double> probes;
    for (int i = 0; i < 20; ++i) {
        probes.push_back(seconds_of([&] {
            if (!probe_media("/usr/bin/ffprobe", video)) std::fprintf(stderr, "probe failed\n");
        }));
    }
    std::printf("ffprobe check of one file:        median %.1f ms over %zu runs\n", median(probes) * 1000,
                probes.size());
#endif

    // Repeat the real lines until the sample is a few thousand lines long.
    std::vector<std::string> sample;
    while (!progress_lines.empty() && sample.size() < 4000) {
        sample.insert(sample.end(), progress_lines.begin(), progress_lines.end());
    }
    std::size_t matched = 0, parsed = 0;
    const double elapsed = seconds_of([&] {
        for (int pass = 0; pass < 250; ++pass) {
            for (const auto& l : sample) {
                matched += parse_progress(l).has_value();
                ++parsed;
            }
        }
    });
    std::printf("parse_progress: %zu real lines (%zu distinct), %.0f lines/s (goal >= 1000000), %zu records\n",
                sample.size(), progress_lines.size(), static_cast<double>(parsed) / elapsed, matched);
    return 0;
}
