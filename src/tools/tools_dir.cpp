#include "tools/tools_dir.hpp"

#include "base/file_io.hpp"

namespace orvel {

Result<std::filesystem::path> binaries_dir(const AppHandle& app) {
    if (!app.data_dir) return err("앱 데이터 폴더 접근 실패: " + app.data_dir.error());
    return *app.data_dir / "binaries";
}

std::string tool_name(std::string_view tool) { return std::string(tool); }

Result<std::filesystem::path> resolve_binary(const AppHandle& app, std::string_view file_name) {
    auto dir = binaries_dir(app);
    if (!dir) return dir;
    std::filesystem::path path = *dir / std::string(file_name);
    if (!entry_exists(path)) return err(std::string(kNotInstalledMessage));
    return path;
}

SpawnSpec make_command(std::filesystem::path program) {
    SpawnSpec spec;
    spec.program = std::move(program);
    spec.env_overlay = {{"PYTHONUTF8", "1"}, {"PYTHONIOENCODING", "utf-8"}};
    spec.new_process_group = true;
    return spec;
}

}  // namespace orvel
