#pragma once
// The tools folder (application local-data folder + "binaries") and the launch helper
// through which every yt-dlp, ffmpeg and ffprobe process starts.

#include <filesystem>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "base/result.hpp"
#include "base/subprocess.hpp"

namespace orvel {

inline constexpr std::string_view kNotInstalledMessage =
    "필요한 도구가 아직 설치되지 않았습니다. 앱을 재시작하여 초기 설정을 완료해주세요.";

// A whole path, from where the process runs for a relative data folder. Neither creates
// the folder nor checks that it exists.
Result<std::filesystem::path> binaries_dir(const AppHandle& app);
std::string tool_name(std::string_view tool);
// The tool's path when its entry exists (links followed; kind and mode not examined).
Result<std::filesystem::path> resolve_binary(const AppHandle& app, std::string_view file_name);

// A command for the tool, not yet started: new process group, PYTHONUTF8=1 and
// PYTHONIOENCODING=utf-8 over the inherited environment; the caller adds arguments and
// chooses the streams.
SpawnSpec make_command(std::filesystem::path program);

}  // namespace orvel
