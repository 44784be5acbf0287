// The line reader of tool output, fed through a real pipe by a writer thread that can
// write more than a pipe holds (its plain line splitting is tested in text_test).

#include "base/line_reader.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvel {
namespace {

// Everything `input` gives, line by line, and whether the writer could write all of it
// (a reader that closed its end early makes the writer's next write fail).
struct Read {
    std::vector<std::string> lines;
    bool written = false;
};

Read read_through_pipe(const std::string& input, const std::function<void(std::string_view)>& also = {}) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    Read r;
    std::thread writer([&] {
        // A write into a pipe whose reader is gone then fails with EPIPE instead of
        // ending the test program; the signal goes with the thread.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        std::size_t at = 0;
        while (at < input.size()) {
            const ssize_t n = write(fds[1], input.data() + at, input.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        r.written = at == input.size();
        close(fds[1]);
    });
    read_lines(fds[0], [&](std::string_view line) {
        if (also) also(line);
        r.lines.emplace_back(line);
    });
    writer.join();
    return r;
}

// A pipe holds 64 KiB; this much after a line makes the writer wait for the reader.
const std::string kMoreThanAPipe(1 << 20, 'f');

TEST(ReadLines, BytesThatAreNotUtf8AreReplacedAndTheReadingGoesOn) {
    const auto r = read_through_pipe("caf\xe9 \xff\xfe\nERROR: real\n" + kMoreThanAPipe + "\nend");
    ASSERT_EQ(r.lines.size(), 4u);
    EXPECT_EQ(r.lines[0], "caf\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(r.lines[1], "ERROR: real");
    EXPECT_EQ(r.lines[3], "end");
    EXPECT_TRUE(r.written) << "the pipe was closed before the writer was done";
}

TEST(ReadLines, KeepsTheStartOfALongLine) {
    const std::string korean = "가나다";  // three bytes each
    struct Case {
        const char* what;
        std::string line;
        std::string kept;
    };
    const std::string exact(kMaxLineBytes, 'x');
    const std::string pad(kMaxLineBytes - 4, 'x');
    const std::vector<Case> cases = {
        {"exactly the limit", exact, exact},
        {"the limit before a carriage return and a line feed", exact + "\r", exact},
        {"one byte beyond", exact + "y", exact + std::string(kCutLineMark)},
        {"16 MiB", std::string(16 << 20, 'x'), exact + std::string(kCutLineMark)},
        // The limit falls inside the second character: it is not split.
        {"a character across the limit", pad + korean, pad + "가" + std::string(kCutLineMark)},
    };
    for (const auto& c : cases) {
        const auto r = read_through_pipe(c.line + "\nnext\n" + c.line);
        ASSERT_EQ(r.lines.size(), 3u) << c.what;
        EXPECT_EQ(r.lines[0], c.kept) << c.what;
        EXPECT_EQ(r.lines[1], "next") << c.what;
        // The same at the end of the stream; a carriage return there is the line's own.
        EXPECT_EQ(r.lines[2], c.line.back() == '\r' ? exact + std::string(kCutLineMark) : c.kept) << c.what;
    }
}

TEST(ReadLines, AHandlerThatThrowsLosesOnlyItsLine) {
    const auto r = read_through_pipe("one\nthrow\n" + kMoreThanAPipe + "\nlast\n", [](std::string_view line) {
        if (line == "throw") throw std::bad_alloc();
    });
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0], "one");
    EXPECT_EQ(r.lines[2], "last");
    EXPECT_TRUE(r.written);
}

}  // namespace
}  // namespace orvel
