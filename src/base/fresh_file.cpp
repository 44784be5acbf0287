#include "base/fresh_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "base/file_io.hpp"
#include "base/text.hpp"

namespace orvel {
namespace {

Result<int> open_new(const std::filesystem::path& path, mode_t mode) {
    // O_EXCL never follows a link at the name; O_NOFOLLOW says so once more.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return err(text::os_error(errno));
    return fd;
}

}  // namespace

std::filesystem::path fresh_name(const std::filesystem::path& base) {
    constexpr std::string_view kChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 gen{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
    std::string suffix = ".";
    for (int i = 0; i < 8; ++i) suffix.push_back(kChars[pick(gen)]);
    std::filesystem::path out = base;
    out += suffix;
    return out;
}

Status write_new_file(const std::filesystem::path& path, std::string_view data, mode_t mode) {
    auto fd = open_new(path, mode);
    if (!fd) return std::move(fd).take_error();
    Status written = write_all(*fd, data);
    if (::close(*fd) != 0 && written) written = err(text::os_error(errno));
    if (!written) ::unlink(path.c_str());
    return written;
}

Status create_new_file(const std::filesystem::path& path, mode_t mode) {
    auto fd = open_new(path, mode);
    if (!fd) return std::move(fd).take_error();
    ::close(*fd);
    return {};
}

RemoveUnlessKept::~RemoveUnlessKept() {
    if (!kept_) ::unlink(path_.c_str());
}

}  // namespace orvel
