#include "tools/yt_dlp_version.hpp"

#include "base/limited_run.hpp"
#include "base/subprocess.hpp"
#include "base/text.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {

Result<std::string> yt_dlp_version(const std::filesystem::path& program, std::chrono::milliseconds limit) {
    SpawnSpec spec = make_command(program);
    spec.in = Stdio::null;
    spec.arg("--version");
    auto out = run_collect_within(std::move(spec), limit, [](Subprocess& child) { stop_child(child); });
    if (!out) return std::move(out).take_error();
    if (!out->status) return err(over_limit_text("yt-dlp --version", limit));
    return std::string(text::trim(text::lossy_utf8(out->out)));
}

}  // namespace orvel
