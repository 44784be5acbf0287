#pragma once
// A child process over posix_spawn: argv only (never a shell), optional new process
// group, environment overlay, piped or inherited streams, waits with or without a limit.
// Dropping a handle leaves the child running; it is reaped in the background.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/pipe_drain.hpp"
#include "base/result.hpp"

namespace orvel {

enum class Stdio { inherit, null, pipe };

// The number under which a child gets SpawnSpec::passed_fd.
inline constexpr int kPassedFd = 3;

struct SpawnSpec {
    std::filesystem::path program;
    std::vector<std::string> args;                                 // after the program name
    std::vector<std::pair<std::string, std::string>> env_overlay;  // added or replaced
    bool new_process_group = false;  // the child leads a group whose id is its pid
    bool search_path = false;        // look `program` up on PATH
    // The child's working folder; empty: the parent's.
    std::filesystem::path cwd;
    Stdio in = Stdio::inherit;
    Stdio out = Stdio::inherit;
    Stdio err = Stdio::inherit;
    // A descriptor of this process that the child gets as kPassedFd, its only one besides
    // the standard three; -1: none. What the descriptor holds (a lock, say) then lasts as
    // long as the child keeps it, whatever becomes of this process.
    int passed_fd = -1;

    SpawnSpec& arg(std::string a) {
        args.push_back(std::move(a));
        return *this;
    }
};

struct ExitStatus {
    int code = -1;   // exit code, or -1 when ended by a signal
    int signal = 0;  // the ending signal, or 0
    bool success() const { return code == 0; }
};

// The refusal of a command line holding a NUL byte: the system would take the text
// before it as the whole argument and run something other than what was asked.
inline constexpr std::string_view kNulArgumentText = "실행 인자에 NUL 문자(U+0000)가 들어 있어 실행하지 않았습니다";

inline bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

class Subprocess {
public:
    // Fails with the system's message, such as "No such file or directory (os error 2)",
    // or with kNulArgumentText before anything starts.
    static Result<Subprocess> spawn(const SpawnSpec& spec);

    Subprocess(Subprocess&& other) noexcept;
    Subprocess& operator=(Subprocess&& other) noexcept;
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;
    ~Subprocess();

    pid_t pid() const { return pid_; }
    // Hands over the read end of a piped stream; the caller closes it. -1 when not piped.
    int take_stdout() { return std::exchange(out_fd_, -1); }
    int take_stderr() { return std::exchange(err_fd_, -1); }
    int take_stdin() { return std::exchange(in_fd_, -1); }

    // A wait that fails (ECHILD when SIGCHLD is ignored, say) gives the system's message:
    // the child's status is then unknown and must never read as an exit code.
    Result<ExitStatus> wait();
    // nullopt when the limit passed first; the child then keeps running.
    Result<std::optional<ExitStatus>> wait_for(std::chrono::milliseconds limit);
    // Whether the child has ended by `deadline` (none: waits as long as it takes), leaving
    // it unreaped: until wait() collects it, its id, and so its group's, stays its own, and
    // signalling the group can never reach a process that took the number over.
    Result<bool> await_exit(std::optional<std::chrono::steady_clock::time_point> deadline);
    // Signals the child's process group (the child must lead one).
    bool signal_group(int sig) const;
    // Signals the child's group when it leads one, the child alone otherwise.
    void signal(int sig) const;
    // SIGKILL to the child's group when it leads one, to the child alone otherwise.
    void kill_now() const;

private:
    Subprocess() = default;
    void close_fds();

    pid_t pid_ = -1;
    bool group_leader_ = false;
    int exit_fd_ = -1;
    int in_fd_ = -1, out_fd_ = -1, err_fd_ = -1;
    bool reaped_ = false;
};

// Sets SIGCHLD back to its default disposition. An ignored SIGCHLD survives exec (some
// launchers and shells leave it so) and makes the kernel discard every child's status,
// so no wait could tell success from failure. Called first thing by every program.
void restore_child_signal();

struct Output {
    ExitStatus status;
    std::string out;
    std::string err;
};

// The failure of a run whose standard output went beyond `limit`.
std::string output_limit_text(const std::filesystem::path& program, std::size_t limit);

// Runs to the end, collecting both streams (out and err are always piped here). Fails
// with the system's message when the child cannot be started or waited for, and with
// output_limit_text when its standard output goes beyond the limit.
Result<Output> run_collect(SpawnSpec spec, OutputLimits limits = {});

}  // namespace orvel
