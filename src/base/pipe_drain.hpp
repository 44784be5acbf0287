#pragma once
// Reads a tool's two output pipes on a thread of its own, each into its sink: collected
// (within limits), or handed over line by line as read_lines does. The reading can be
// given up, so that a pipe some stray process still holds open never keeps a caller
// waiting.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/line_reader.hpp"

namespace orvel {

// What a collected run keeps. Standard output is the tool's answer, read whole: beyond its
// limit the tool is stopped and the run fails. Standard error holds messages whose end
// says most: only about its last `err` bytes are kept, from the start of a line.
struct OutputLimits {
    std::size_t out = std::size_t{64} << 10;  // a version text, a duration, a tool's remark
    std::size_t err = std::size_t{1} << 20;
};

struct DrainSinks {
    LineHandler out_lines{};  // when set, standard output goes to it line by line, uncollected
    LineHandler err_lines{};  // likewise for standard error
    // For the collected streams; none: everything is kept.
    std::optional<OutputLimits> limits{};
    // Called once, on the reading thread, when standard output goes beyond its limit; the
    // stream is then emptied and closed.
    std::function<void()> on_overflow{};
};

class PipeDrain {
public:
    // Takes both descriptors (-1 for a stream that is not read) and starts reading.
    PipeDrain(int out_fd, int err_fd, DrainSinks sinks);
    PipeDrain(const PipeDrain&) = delete;
    PipeDrain& operator=(const PipeDrain&) = delete;
    ~PipeDrain() { finish(); }

    // Whether both streams have ended, waiting for that until `deadline` at most.
    bool ended_by(std::chrono::steady_clock::time_point deadline);
    void wait_until_ended();
    // Gives up what has not ended (a partial last line is dropped, as for a broken stream),
    // closes the pipes and waits for the reading thread. Once finished, the collected text
    // and the overflow mark can be read.
    void finish();

    std::string& out() { return out_; }
    std::string& err() { return err_; }
    bool overflowed() const { return overflowed_; }

private:
    void read_all(int out_fd, int err_fd);

    DrainSinks sinks_;
    std::string out_, err_;
    bool overflowed_ = false;
    int wake_[2] = {-1, -1};
    std::mutex m_;
    std::condition_variable ended_cv_;
    bool ended_ = false;
    std::thread reader_;
};

// Reads both pipes to their end and closes them. With `limits`, standard error keeps only
// its end, and standard output beyond its limit empties `out`, calls `on_overflow` once
// (to stop the tool) and is closed, so that nothing blocks on it. False when standard
// output went beyond its limit.
bool drain_pipes(int out_fd, int err_fd, std::string& out, std::string& err,
                 const std::optional<OutputLimits>& limits = std::nullopt,
                 const std::function<void()>& on_overflow = {});

}  // namespace orvel
