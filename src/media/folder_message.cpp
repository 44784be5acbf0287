#include "media/folder_message.hpp"

#include <sys/statvfs.h>

#include <cerrno>
#include <string_view>

#include "base/text.hpp"

namespace orvel {
namespace {

// What the user can do about the common causes; the system's text follows for the rest.
// "@" stands for the folder's name.
std::string_view cause_of(int error_number) {
    switch (error_number) {
        case ENOTDIR:
            return "@로 지정한 경로가 폴더가 아닙니다";
        case EEXIST:
            return "@ 경로에 폴더가 아닌 항목(깨진 링크 등)이 있습니다";
        case EACCES:
        case EPERM:
            return "@에 파일을 쓸 권한이 없습니다";
        case EROFS:
            return "@가 읽기 전용입니다";
        case ENAMETOOLONG:
            return "@ 경로의 이름이 너무 깁니다";
        case ENOSPC:
        case EDQUOT:
            return "@에 남은 공간이 없습니다";
        case ENOENT:
            return "@를 찾을 수 없습니다";
        case ELOOP:
            return "@ 경로의 링크가 끝없이 이어집니다";
        default:
            return "@를 쓸 수 없습니다";
    }
}

}  // namespace

std::string folder_error_text(FolderRole role, const std::filesystem::path& dir, int error_number) {
    const std::string_view cause = cause_of(error_number);
    const std::size_t at = cause.find('@');
    const std::string_view folder = role == FolderRole::save ? "저장 폴더" : "임시 폴더";
    return std::string(cause.substr(0, at)) + std::string(folder) + std::string(cause.substr(at + 1)) + ": " +
           text::lossy_utf8(dir.string()) + " (" + text::os_error(error_number) + ")";
}

std::string temp_full_text(const std::filesystem::path& temp_dir) {
    return "임시 폴더에 남은 공간이 없어 받지 못했습니다 (받던 파일은 지웠습니다). 임시 폴더의 공간을 늘리거나 "
           "정리한 뒤 다시 시도해주세요: " +
           text::lossy_utf8(temp_dir.string()) + " (" + text::os_error(ENOSPC) + ")";
}

bool says_disk_full(std::string_view tool_error) {
    return tool_error.find("[Errno 28]") != std::string_view::npos ||
           tool_error.find("No space left on device") != std::string_view::npos;
}

bool folder_is_full(const std::filesystem::path& dir) {
    // A tool stops at the first write that does not fit: what is left then is less than
    // one of its buffers, far below this.
    constexpr unsigned long long kRoomForAWrite = 1 << 20;
    struct statvfs fs {};
    if (::statvfs(dir.c_str(), &fs) != 0) return false;
    const bool no_inodes = fs.f_files > 0 && fs.f_favail == 0;
    return no_inodes || static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kRoomForAWrite;
}

}  // namespace orvel
