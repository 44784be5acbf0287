#pragma once
// The system calls that one kernel or one C library alone has, each beside the POSIX way
// that macOS takes. Nothing else in the core names them, so the same code builds on both;
// a build with ORVEL_PORTABLE takes the POSIX ways on Linux too, so that they stay tested.

#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvel {

// The C library's text for an error number, "No such file or directory" say.
std::string system_message(int errnum);

// A pipe whose two ends are closed on exec; 0, or the system's error number.
int cloexec_pipe(int fds[2]);

// Has a child spawned with these settings start with the descriptors below `first_closed`
// only (0 to 2, and those that the file actions put in place above them), whatever else
// the process holds open without close-on-exec (a library's socket, say). Called after the
// attributes' flags are set and the other file actions are added.
void spawn_closes_other_descriptors(posix_spawn_file_actions_t& actions, posix_spawnattr_t& attr, int first_closed = 3);

// A descriptor that turns readable when the child `pid` has ended, or -1 where the system
// gives none: the waiter then looks at the child now and then.
int process_exit_fd(pid_t pid);

// Fills `bytes` with random bytes from the system, good for names nobody can foresee.
void random_bytes(std::span<unsigned char> bytes);

// An open, nameless file in `dir`, given the mode a new file gets there (0666 under the
// umask and the folder's default ACL), gone by itself when closed unless it is named first;
// -1 with errno set where the file system or the system makes none.
int open_unnamed_file(const std::filesystem::path& dir);
// Gives the unnamed file `fd` the name `path`, which must be free: 0 or the system's error
// number.
int name_unnamed_file(int fd, const std::filesystem::path& path);

// A file's times, as the time since the Unix epoch.
std::chrono::nanoseconds modified_time(const struct stat& st);
std::chrono::nanoseconds status_changed_time(const struct stat& st);

// Tells when files of one folder have been written: where the system reports a file closed
// after writing, that report; elsewhere each file's size, time and inode looked at every
// 100 ms.
class FileWrites {
public:
    // Watches `files`, all in the folder of the first (at most 32). Nothing when that folder
    // cannot be watched.
    static std::optional<FileWrites> watch(std::vector<std::filesystem::path> files);
    static std::optional<FileWrites> watch(const std::filesystem::path& file) {
        return watch(std::vector{file});
    }

    FileWrites(FileWrites&& other) noexcept;
    FileWrites& operator=(FileWrites&& other) noexcept;
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;
    ~FileWrites();

    // Waits until one of the files has been written since the last call (or since the
    // watch began): bit i is set for files[i] written. 0 once `stop_fd` turns readable or
    // the wait fails.
    std::uint32_t next(int stop_fd);

private:
    struct Look {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        std::chrono::nanoseconds modified{};
        bool operator==(const Look&) const = default;
    };
    explicit FileWrites(std::vector<std::filesystem::path> files) : files_(std::move(files)), seen_(files_.size()) {}
    static Look look(const std::filesystem::path& file);

    std::vector<std::filesystem::path> files_;
    int fd_ = -1;  // the system's watch, where there is one
    std::vector<Look> seen_;
};

}  // namespace orvel
