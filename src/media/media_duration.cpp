#include "media/media_duration.hpp"

#include "base/file_io.hpp"
#include "base/text.hpp"
#include "base/tool_run.hpp"
#include "media/decimal.hpp"
#include "media/media_check.hpp"
#include "media/output_names.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {

std::optional<double> measured_duration(const std::filesystem::path& ffmpeg, const std::string& input) {
    const auto folder = folder_part(ffmpeg);
    if (!folder) return std::nullopt;
    const auto ffprobe = *folder / tool_name("ffprobe");
    if (!entry_exists(ffprobe)) return std::nullopt;
    SpawnSpec spec = make_command(ffprobe);
    spec.args = {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", path_arg(input)};
    auto run = run_tool(std::move(spec), {.limit = kMediaProbeLimit});
    if (!run || !run->status || !text::is_valid_utf8(run->out)) return std::nullopt;
    const auto seconds = parse_decimal(text::trim(run->out));
    if (!seconds || !(*seconds > 0)) return std::nullopt;
    return seconds;
}

}  // namespace orvel
