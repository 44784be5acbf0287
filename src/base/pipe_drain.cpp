#include "base/pipe_drain.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "base/system_calls.hpp"

namespace orvel {
namespace {

// Keeps about the last `limit` bytes of `text`: trimmed only once it holds twice as much,
// so that each byte is moved a bounded number of times.
void keep_end(std::string& text, std::size_t limit, bool final) {
    if (text.size() <= (final ? limit : 2 * limit)) return;
    // From the start of a line, when one begins in what is kept: every trim keeps the
    // text starting on a line, so the last one need not know of the earlier ones.
    std::size_t cut = text.size() - limit;
    const std::size_t nl = text.find('\n', cut);
    if (nl != std::string::npos && nl + 1 < text.size()) cut = nl + 1;
    text.erase(0, cut);
}

}  // namespace

PipeDrain::PipeDrain(int out_fd, int err_fd, DrainSinks sinks) : sinks_(std::move(sinks)) {
    // Without a wake-up pipe the reading cannot be given up, only waited for.
    if (cloexec_pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
    reader_ = std::thread([this, out_fd, err_fd] { read_all(out_fd, err_fd); });
}

void PipeDrain::read_all(int out_fd, int err_fd) {
    pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    std::string* sinks[2] = {&out_, &err_};
    const LineHandler* handlers[2] = {&sinks_.out_lines, &sinks_.err_lines};
    std::optional<LineSplitter> splitters[2];
    for (int i = 0; i < 2; ++i) {
        if (*handlers[i]) splitters[i].emplace(*handlers[i]);
    }
    const auto& limits = sinks_.limits;
    auto close_stream = [&](int i) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
    };
    char buf[8192];
    int open = (out_fd >= 0) + (err_fd >= 0);
    while (open > 0) {
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[2].revents != 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                const auto bytes = static_cast<std::size_t>(n);
                if (splitters[i]) {
                    splitters[i]->feed(buf, bytes);
                    continue;
                }
                if (i == 0 && limits && bytes > limits->out - out_.size()) {
                    overflowed_ = true;
                    std::string().swap(out_);
                    if (sinks_.on_overflow) sinks_.on_overflow();
                    // Closed rather than drained: whatever still writes there (a child
                    // that outlived the stop) fails at once instead of running on.
                    close_stream(i);
                    --open;
                    continue;
                }
                sinks[i]->append(buf, bytes);
                if (i == 1 && limits) keep_end(err_, limits->err, false);
            } else if (n == 0 || errno != EINTR) {
                // A last line without a line feed still counts, unless the stream broke.
                if (n == 0 && splitters[i]) splitters[i]->finish();
                close_stream(i);
                --open;
            }
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd >= 0) close_stream(i);
    }
    if (limits) keep_end(err_, limits->err, true);
    {
        std::lock_guard hold(m_);
        ended_ = true;
    }
    ended_cv_.notify_all();
}

bool PipeDrain::ended_by(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock hold(m_);
    return ended_cv_.wait_until(hold, deadline, [this] { return ended_; });
}

void PipeDrain::wait_until_ended() {
    std::unique_lock hold(m_);
    ended_cv_.wait(hold, [this] { return ended_; });
}

void PipeDrain::finish() {
    if (!reader_.joinable()) return;
    if (wake_[1] >= 0) {
        const char byte = 0;
        while (::write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    reader_.join();
    for (int& fd : wake_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

bool drain_pipes(int out_fd, int err_fd, std::string& out, std::string& err, const std::optional<OutputLimits>& limits,
                 const std::function<void()>& on_overflow) {
    PipeDrain drain(out_fd, err_fd, {.limits = limits, .on_overflow = on_overflow});
    drain.wait_until_ended();
    drain.finish();
    out = std::move(drain.out());
    err = std::move(drain.err());
    return !drain.overflowed();
}

}  // namespace orvel
