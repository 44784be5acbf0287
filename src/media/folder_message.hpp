#pragma once
// The one sentence that tells the user which of the job's folders failed, where it is and
// why, before the system's own text.

#include <filesystem>
#include <string>

namespace orvel {

enum class FolderRole { save, temp };

// "저장 폴더로 지정한 경로가 폴더가 아닙니다: /path (Not a directory (os error 20))", and so on for
// the common causes; the temporary folder is named as such.
std::string folder_error_text(FolderRole role, const std::filesystem::path& dir, int error_number);

// A tool's run ended because the temporary folder filled up.
std::string temp_full_text(const std::filesystem::path& temp_dir);

// True when a tool's error text says the disk was full (errno 28 in Python's or the C
// library's words).
bool says_disk_full(std::string_view tool_error);

// True when the file system of `dir` has no room left for anything a tool would write
// there: a failed merge or conversion says so only in its own words ("Conversion failed!"),
// or not at all.
bool folder_is_full(const std::filesystem::path& dir);

}  // namespace orvel
