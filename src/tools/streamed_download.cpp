#include "tools/streamed_download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "base/file_io.hpp"
#include "base/text.hpp"
#include "net/http_client.hpp"
#include "wire/records.hpp"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kTimeout = 900s;
constexpr double kMiB = 1048576.0;
// Running reports go out only after more than this many whole milliseconds.
constexpr long long kReportGapMs = 50;
// Lets the page show the finished bar before the installation moves on.
constexpr auto kPauseAfter = 400ms;

void emit_setup_progress(const AppHandle& app, SetupProgress p) { app.emit("setup-progress", wire::to_json(p)); }

}  // namespace

Status download_with_progress(const AppHandle& app, const std::string& url, const std::filesystem::path& dest,
                              std::string_view step, std::string_view label, std::uint64_t max_bytes) {
    auto client = HttpClient::create(kTimeout);
    if (!client) return std::move(client).take_error();

    int fd = -1;
    std::uint64_t total = 0, written = 0;
    double total_mb = 0;
    auto last_report = Clock::now();

    // The file is created only once a response has arrived, so a request that fails
    // before it leaves nothing behind.
    auto on_head = [&](const ResponseHead& head) -> Status {
        total = head.content_length.value_or(0);
        if (total > max_bytes) return err(too_large_text(max_bytes));
        total_mb = static_cast<double>(total) / kMiB;
        fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return err(text::os_error(errno));
        last_report = Clock::now();
        return {};
    };
    auto on_chunk = [&](std::string_view chunk) -> Status {
        if (chunk.size() > max_bytes - written) return err(too_large_text(max_bytes));
        if (auto ok = write_all(fd, chunk); !ok) return ok;
        written += chunk.size();
        const auto now = Clock::now();
        if (std::chrono::duration_cast<std::chrono::milliseconds>(now - last_report).count() > kReportGapMs) {
            const double done_mb = static_cast<double>(written) / kMiB;
            const double percent =
                total > 0 ? std::min(static_cast<double>(written) / static_cast<double>(total) * 100.0, 100.0) : 0.0;
            emit_setup_progress(app, {std::string(step), percent, done_mb, total_mb,
                                      std::string(label) + " · " + text::one_decimal(done_mb) + "MB / " +
                                          text::one_decimal(total_mb) + "MB"});
            last_report = now;
        }
        return {};
    };

    HttpExchange x = client->get_streamed(url, on_head, on_chunk);
    if (!x.ok()) {
        if (fd >= 0) ::close(fd);
        return err(x.error);
    }
    if (::close(fd) != 0) return err(text::os_error(errno));

    const double done_mb = static_cast<double>(written) / kMiB;
    emit_setup_progress(app, {std::string(step), 100.0, done_mb, total_mb > 0 ? total_mb : done_mb,
                              std::string(label) + " 완료 · " + text::one_decimal(done_mb) + "MB"});
    std::this_thread::sleep_for(kPauseAfter);
    return {};
}

}  // namespace orvel
