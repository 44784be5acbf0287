#include "base/subprocess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "base/system_calls.hpp"
#include "base/text.hpp"

extern char** environ;

namespace orvel {
namespace {

struct Pipe {
    int read = -1, write = -1;
};

Result<Pipe> make_pipe() {
    int fds[2];
    // CLOEXEC, so that children spawned meanwhile by other threads do not hold our pipes
    // open; the dup2 of the file actions clears the flag on the child's own copy.
    if (const int e = cloexec_pipe(fds); e != 0) return err(text::os_error(e));
    return Pipe{fds[0], fds[1]};
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::vector<std::string> build_env(const std::vector<std::pair<std::string, std::string>>& overlay) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const auto name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [k, v] : overlay) replaced = replaced || k == name;
        if (!replaced) env.emplace_back(entry);
    }
    for (const auto& [k, v] : overlay) env.push_back(k + "=" + v);
    return env;
}

ExitStatus decode_status(int st) {
    ExitStatus s;
    if (WIFEXITED(st)) {
        s.code = WEXITSTATUS(st);
    } else if (WIFSIGNALED(st)) {
        s.signal = WTERMSIG(st);
    }
    return s;
}

}  // namespace

Result<Subprocess> Subprocess::spawn(const SpawnSpec& spec) {
    bool nul = holds_nul(spec.program.native()) || holds_nul(spec.cwd.native());
    for (const auto& a : spec.args) nul = nul || holds_nul(a);
    for (const auto& [k, v] : spec.env_overlay) nul = nul || holds_nul(k) || holds_nul(v);
    if (nul) return err(std::string(kNulArgumentText));
    Subprocess child;
    Pipe in, out, er;
    auto want = [](Stdio s, Pipe& p) -> Status {
        if (s != Stdio::pipe) return {};
        auto made = make_pipe();
        if (!made) return std::move(made).take_error();
        p = *made;
        return {};
    };
    auto cleanup = [&] {
        for (Pipe* p : {&in, &out, &er}) close_fd(p->read), close_fd(p->write);
    };
    for (auto [s, p] : {std::pair{spec.in, &in}, std::pair{spec.out, &out}, std::pair{spec.err, &er}}) {
        if (auto ok = want(s, *p); !ok) {
            cleanup();
            return std::move(ok).take_error();
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    auto route = [&](Stdio s, int target, int pipe_end, int null_flags) {
        if (s == Stdio::pipe) {
            posix_spawn_file_actions_adddup2(&actions, pipe_end, target);
        } else if (s == Stdio::null) {
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", null_flags, 0);
        }
    };
    route(spec.in, 0, in.read, O_RDONLY);
    route(spec.out, 1, out.write, O_WRONLY);
    route(spec.err, 2, er.write, O_WRONLY);
    if (!spec.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, spec.cwd.c_str());
    // The passed descriptor goes in after the standard streams, whose pipe ends may stand
    // at its number; where it stands at or below that number here, a copy above goes in: a
    // route above would replace it, and a dup2 onto itself is not sure to clear close-on-exec.
    int passed_copy = -1;
    if (spec.passed_fd >= 0) {
        int from = spec.passed_fd;
        if (from <= kPassedFd) {
            passed_copy = ::fcntl(from, F_DUPFD_CLOEXEC, kPassedFd + 1);
            if (passed_copy < 0) {
                const int e = errno;
                posix_spawn_file_actions_destroy(&actions);
                cleanup();
                return err(text::os_error(e));
            }
            from = passed_copy;
        }
        posix_spawn_file_actions_adddup2(&actions, from, kPassedFd);
    }

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    short flags = 0;
    if (spec.new_process_group) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attr, 0);
    }
    // Children start with default signal dispositions and an empty mask, whatever the
    // calling thread has blocked.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    flags |= POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    posix_spawnattr_setflags(&attr, flags);
    // Descriptors opened elsewhere without close-on-exec (sockets of libraries, say) must not
    // reach a tool that may outlive the request that opened them.
    spawn_closes_other_descriptors(actions, attr, spec.passed_fd >= 0 ? kPassedFd + 1 : 3);

    const std::string program = spec.program.string();
    std::vector<std::string> argv_store{program};
    argv_store.insert(argv_store.end(), spec.args.begin(), spec.args.end());
    std::vector<char*> argv;
    for (auto& a : argv_store) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_store = build_env(spec.env_overlay);
    std::vector<char*> envp;
    for (auto& e : env_store) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int rc = spec.search_path ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data())
                                    : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close_fd(passed_copy);
    close_fd(in.read);
    close_fd(out.write);
    close_fd(er.write);
    if (rc != 0) {
        cleanup();
        return err(text::os_error(rc));
    }
    child.pid_ = pid;
    child.group_leader_ = spec.new_process_group;
    child.exit_fd_ = process_exit_fd(pid);
    child.in_fd_ = in.write;
    child.out_fd_ = out.read;
    child.err_fd_ = er.read;
    return child;
}

Subprocess::Subprocess(Subprocess&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)),
      group_leader_(o.group_leader_),
      exit_fd_(std::exchange(o.exit_fd_, -1)),
      in_fd_(std::exchange(o.in_fd_, -1)),
      out_fd_(std::exchange(o.out_fd_, -1)),
      err_fd_(std::exchange(o.err_fd_, -1)),
      reaped_(std::exchange(o.reaped_, true)) {}

Subprocess& Subprocess::operator=(Subprocess&& o) noexcept {
    if (this != &o) {
        this->~Subprocess();
        new (this) Subprocess(std::move(o));
    }
    return *this;
}

void Subprocess::close_fds() {
    close_fd(in_fd_);
    close_fd(out_fd_);
    close_fd(err_fd_);
    close_fd(exit_fd_);
}

Subprocess::~Subprocess() {
    close_fds();
    if (pid_ > 0 && !reaped_) {
        // Leave it running; collect its status when it ends so it never lingers as a zombie.
        try {
            std::thread([pid = pid_] {
                int st = 0;
                while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (const std::system_error&) {
            // No thread to be had: a zombie until the program ends beats ending the program.
        }
    }
}

Result<ExitStatus> Subprocess::wait() {
    int st = 0;
    while (waitpid(pid_, &st, 0) < 0) {
        if (errno == EINTR) continue;
        // Nothing is left to collect: the background reaper of the destructor is not needed.
        reaped_ = true;
        return err(text::os_error(errno));
    }
    reaped_ = true;
    return decode_status(st);
}

Result<std::optional<ExitStatus>> Subprocess::wait_for(std::chrono::milliseconds limit) {
    if (reaped_) return std::optional<ExitStatus>();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        int st = 0;
        const pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            return std::optional(decode_status(st));
        }
        if (r < 0 && errno != EINTR) {
            reaped_ = true;
            return err(text::os_error(errno));
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::optional<ExitStatus>();
        if (exit_fd_ >= 0) {
            pollfd p{exit_fd_, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
        }
    }
}

Result<bool> Subprocess::await_exit(std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (reaped_) return true;
    while (true) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
            if (errno == EINTR) continue;
            // Nothing is left to collect: the background reaper of the destructor is not needed.
            reaped_ = true;
            return err(text::os_error(errno));
        }
        if (info.si_pid == pid_) return true;
        int wait_ms = -1;
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            wait_ms = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
        }
        if (exit_fd_ >= 0) {
            pollfd p{exit_fd_, POLLIN, 0};
            ::poll(&p, 1, wait_ms);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms < 0 ? 10 : std::min(wait_ms, 10)));
        }
    }
}

bool Subprocess::signal_group(int sig) const { return pid_ > 0 && ::kill(-pid_, sig) == 0; }

void Subprocess::signal(int sig) const {
    if (pid_ <= 0) return;
    if (!group_leader_ || ::kill(-pid_, sig) != 0) ::kill(pid_, sig);
}

void Subprocess::kill_now() const { signal(SIGKILL); }

void restore_child_signal() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGCHLD, &dfl, nullptr);
}

std::string output_limit_text(const std::filesystem::path& program, std::size_t limit) {
    return text::lossy_utf8(program.filename().string()) + "의 출력이 한도(" + text::size_text(limit) +
           ")를 넘어 실행을 멈췄습니다";
}

Result<Output> run_collect(SpawnSpec spec, OutputLimits limits) {
    spec.out = Stdio::pipe;
    spec.err = Stdio::pipe;
    auto child = Subprocess::spawn(spec);
    if (!child) return std::move(child).take_error();
    Output o;
    const bool within =
        drain_pipes(child->take_stdout(), child->take_stderr(), o.out, o.err, limits, [&child] { child->kill_now(); });
    auto status = child->wait();
    if (!status) return std::move(status).take_error();
    if (!within) return err(output_limit_text(spec.program, limits.out));
    o.status = *status;
    return o;
}

}  // namespace orvel
