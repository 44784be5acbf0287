#include "tools/yt_dlp_version.hpp"

#include "base/text.hpp"
#include "base/tool_run.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {

Result<std::string> yt_dlp_version(const std::filesystem::path& program, std::chrono::milliseconds limit) {
    SpawnSpec spec = make_command(program);
    spec.in = Stdio::null;
    spec.arg("--version");
    auto out = run_tool(std::move(spec), {.limit = limit});
    if (!out) return std::move(out).take_error();
    if (!out->status) return err(over_limit_text("yt-dlp --version", limit));
    return std::string(text::trim(text::lossy_utf8(out->out)));
}

}  // namespace orvel
