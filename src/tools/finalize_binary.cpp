#include "tools/finalize_binary.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "base/text.hpp"
#include "base/tool_run.hpp"

namespace orvel {
namespace {

// A system tool, found on PATH and run in our own group and environment, so a stop past
// the limit reaches the tool alone.
Result<ToolOutcome> run_system_tool(std::string_view tool, std::initializer_list<std::string> args,
                                    std::chrono::milliseconds limit) {
    SpawnSpec spec;
    spec.program = std::string(tool);
    spec.search_path = true;
    spec.in = Stdio::null;
    for (const auto& a : args) spec.arg(a);
    return run_tool(std::move(spec), {.limit = limit});
}

std::string trimmed_stderr(const ToolOutcome& o) { return std::string(text::trim(text::lossy_utf8(o.err))); }

}  // namespace

Status finalize_mac_binary(const OsProfile& os, const std::filesystem::path& path,
                           std::chrono::milliseconds tool_limit) {
    if (::chmod(path.c_str(), 0755) != 0) return err("실행권한 설정 실패: " + text::os_error(errno));
    if (!os.signs_tools) return {};

    auto xattr = run_system_tool("xattr", {"-dr", "com.apple.quarantine", path.string()}, tool_limit);
    if (!xattr) return err("xattr 실행 실패: " + xattr.error());
    if (!xattr->status) return err(over_limit_text("xattr", tool_limit));
    if (!xattr->status->success()) {
        // A file that never carried the mark is what a download outside a browser gives.
        const std::string e = text::lossy_utf8(xattr->err);
        if (e.find("No such xattr") == std::string::npos) return err("quarantine 제거 실패: " + trimmed_stderr(*xattr));
    }

    auto codesign = run_system_tool("codesign", {"--force", "--sign", "-", path.string()}, tool_limit);
    if (!codesign) return err("codesign 실행 실패: " + codesign.error());
    if (!codesign->status) return err(over_limit_text("codesign", tool_limit));
    if (!codesign->status->success()) return err("ad-hoc 서명 실패: " + trimmed_stderr(*codesign));
    return {};
}

}  // namespace orvel
