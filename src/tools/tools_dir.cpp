#include "tools/tools_dir.hpp"

#include <system_error>

#include "base/file_io.hpp"
#include "base/text.hpp"

namespace orvel {

Result<std::filesystem::path> binaries_dir(const AppHandle& app) {
    if (!app.data_dir) return err("앱 데이터 폴더 접근 실패: " + app.data_dir.error());
    // Whole: the tools run in folders of their own, where a relative path names nothing.
    std::error_code ec;
    auto whole = std::filesystem::absolute(*app.data_dir / "binaries", ec);
    if (ec) return err("앱 데이터 폴더 접근 실패: " + text::os_error(ec.value()));
    return whole;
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
