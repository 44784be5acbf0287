#include "tools/tools_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

#include "base/text.hpp"

namespace orvel {
namespace {

// The temporary names of installation ("{}.tmp", "{}.zip.tmp", "{}.bin.tmp") and update
// ("{}.exe.new") for each tool.
bool is_temporary_name(std::string_view name) {
    constexpr std::array<std::string_view, 3> kTools = {"yt-dlp", "ffmpeg", "ffprobe"};
    constexpr std::array<std::string_view, 4> kEndings = {".tmp", ".zip.tmp", ".bin.tmp", ".exe.new"};
    for (const auto tool : kTools) {
        if (!name.starts_with(tool)) continue;
        const std::string_view rest = name.substr(tool.size());
        for (const auto ending : kEndings) {
            if (rest == ending || (rest.starts_with(ending) && rest[ending.size()] == '.')) return true;
        }
    }
    return false;
}

void remove_leftover_temporaries(const std::filesystem::path& dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (is_temporary_name(name)) ::unlink(entry.path().c_str());
    }
}

}  // namespace

Result<ToolsFolderLock> ToolsFolderLock::take(const std::filesystem::path& dir) {
    const std::filesystem::path path = dir / std::string(kToolsLockName);
    // Close-on-exec: a tool started while the lock is held must not keep it after us.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return err("도구 폴더 잠금 실패: " + text::os_error(errno));
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const int e = errno;
        ::close(fd);
        return err("도구 폴더 잠금 실패: " + text::os_error(e));
    }
    remove_leftover_temporaries(dir);
    return ToolsFolderLock(fd);
}

ToolsFolderLock::~ToolsFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace orvel
