// The streamed download against `curl -o`, side by side, over loopback, then the peak
// memory of one installation whose downloads are as large.
//
//   orvel_bench_download [MIB] [ROUNDS]      (defaults: 256 MiB, 7 rounds)

#include <httplib.h>
#include <sys/resource.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "base/file_io.hpp"
#include "base/sha256.hpp"
#include "base/subprocess.hpp"
#include "tools/streamed_download.hpp"

namespace {

namespace fs = std::filesystem;
using namespace orvel;
using Clock = std::chrono::steady_clock;

std::string noise(std::size_t n) {
    std::string s(n, '\0');
    std::uint64_t x = 0x9e3779b97f4a7c15ull;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::memcpy(&s[i], &x, 8);
    }
    return s;
}

// A stored (uncompressed) archive holding `content` as `name`, so that building it is quick.
std::string stored_zip(const fs::path& dir, const std::string& name, const std::string& content) {
    const fs::path path = dir / (name + ".zip");
    int e = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &e);
    zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
    const auto i = zip_file_add(z, name.c_str(), src, 0);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    zip_close(z);
    return read_whole_file(path).value();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::stoul(argv[1]) : 256;
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 7;
    const fs::path dir = fs::temp_directory_path() / ("orvel-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    std::map<std::string, std::string> files;
    files["/big"] = noise(mib << 20);
    files["/release/yt-dlp_linux"] = files["/big"];
    files["/release/SHA2-256SUMS"] = sha256_hex(files["/big"]) + "  yt-dlp_linux\n";
    const std::string small_program = noise(1 << 20);
    files["/archives/ffmpeg.zip"] = stored_zip(dir, "ffmpeg", files["/big"]);
    files["/archives/ffprobe.zip"] = stored_zip(dir, "ffprobe", small_program);

    httplib::Server server;
    server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
        const auto it = files.find(req.path);
        if (it == files.end()) {
            res.status = 404;
            return;
        }
        const std::string* body = &it->second;
        res.set_content_provider(body->size(), "application/octet-stream",
                                 [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     sink.write(body->data() + offset, std::min<std::size_t>(length, 1 << 16));
                                     return true;
                                 });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    AppHandle app;
    std::size_t reports = 0;
    app.on_emit = [&](std::string_view, const std::string&) { ++reports; };
    constexpr double kPause = 0.4;  // the fixed pause after each streamed download

    std::vector<double> ours, curl;
    for (int r = 0; r < rounds; ++r) {
        auto t = Clock::now();
        if (auto ok = download_with_progress(app, base + "/big", dir / "ours", "yt-dlp", "bench", UINT64_MAX); !ok) {
            std::fprintf(stderr, "download failed: %s\n", ok.error().c_str());
            return 1;
        }
        ours.push_back(seconds_since(t) - kPause);

        SpawnSpec c;
        c.program = "curl";
        c.search_path = true;
        for (const auto& a : {std::string("-s"), std::string("-o"), (dir / "curl").string(), base + "/big"}) c.arg(a);
        t = Clock::now();
        auto out = run_collect(c);
        if (!out || !out->status.success()) {
            std::fprintf(stderr, "curl failed\n");
            return 1;
        }
        curl.push_back(seconds_since(t));
        if (fs::file_size(dir / "ours") != files["/big"].size() || fs::file_size(dir / "curl") != files["/big"].size()) {
            std::fprintf(stderr, "short download\n");
            return 1;
        }
    }
    const double mo = median(ours), mc = median(curl);
    std::printf("file: %zu MiB over loopback, %d rounds, alternating\n", mib, rounds);
    std::printf("streamed download (without its fixed 400 ms pause): median %.3f s (%.0f MiB/s)\n", mo, mib / mo);
    std::printf("curl -o:                                          median %.3f s (%.0f MiB/s)\n", mc, mib / mc);
    std::printf("ratio of medians (streamed / curl): %.3f   with the pause: %.3f\n", mo / mc, (mo + kPause) / mc);
    std::printf("running reports per download: %zu\n", reports / static_cast<std::size_t>(rounds) - 1);

    // One installation through the headless runner: yt-dlp and the ffmpeg program are each
    // as large as the benchmark file.
    nlohmann::json settings = {
        {"yt_dlp_download_base", base + "/release/"},
        {"yt_dlp_asset", "yt-dlp_linux"},
        {"tool_archives",
         {{{"tool", "ffmpeg"}, {"url", base + "/archives/ffmpeg.zip"},
           {"sha256", sha256_hex(files["/archives/ffmpeg.zip"])}, {"program_sha256", sha256_hex(files["/big"])}},
          {{"tool", "ffprobe"}, {"url", base + "/archives/ffprobe.zip"},
           {"sha256", sha256_hex(files["/archives/ffprobe.zip"])}, {"program_sha256", sha256_hex(small_program)}}}}};
    std::ofstream(dir / "settings.json") << settings.dump();
    SpawnSpec inv;
    inv.program = ORVEL_INVOKE;
    inv.out = Stdio::null;
    for (const auto& a : {std::string("--data-dir"), (dir / "data").string(), std::string("--settings"),
                          (dir / "settings.json").string(), std::string("setup_binaries")})
        inv.arg(a);
    // The child's own high-water mark, read until it ends: its rusage would also count the
    // memory it shared with this process before it started the runner.
    auto t = Clock::now();
    auto child = Subprocess::spawn(inv);
    const std::string status_file = "/proc/" + std::to_string(child->pid()) + "/status";
    long peak_kib = 0;
    std::optional<ExitStatus> status;
    while (!status) {
        auto waited = child->wait_for(std::chrono::milliseconds(5));
        if (!waited) {
            std::fprintf(stderr, "waiting for orvel-invoke failed: %s\n", waited.error().c_str());
            return 1;
        }
        if ((status = *waited)) break;
        const auto text = read_whole_file(status_file);
        if (!text) continue;
        const auto at = text->find("VmHWM:");
        if (at != std::string::npos) peak_kib = std::max(peak_kib, std::stol(text->substr(at + 6)));
    }
    const double took = seconds_since(t);
    std::printf("installation: exit %d in %.2f s; yt-dlp %zu MiB, ffmpeg archive %zu MiB holding a %zu MiB program\n",
                status->code, took, mib, files["/archives/ffmpeg.zip"].size() >> 20, mib);
    std::printf("installation peak memory (VmHWM of orvel-invoke): %.1f MiB\n", peak_kib / 1024.0);

    server.stop();
    listener.join();
    fs::remove_all(dir);
    return status->code;
}
