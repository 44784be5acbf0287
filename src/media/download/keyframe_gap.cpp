/*
 * Runs ffprobe over the packets of the first video stream and scans its CSV output for keyframes.
 * It measures the gaps between successive keyframe times, plus the tail from the last keyframe to
 * the given length, and answers the largest.
 */
#include "media/download/keyframe_gap.hpp"

#include <algorithm>
#include <string_view>

#include "base/tool_run.hpp"
#include "media/decimal.hpp"
#include "media/media_check.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {

std::optional<double> largest_keyframe_gap(const std::filesystem::path& ffprobe, const std::filesystem::path& file,
                                           double length) {
    SpawnSpec spec = make_command(ffprobe);
    spec.args = {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time,flags", "-of", "csv=p=0",
                 // "file:" keeps a name from being read as another protocol or as an option.
                 "-i", "file:" + file.string()};
    // About twenty bytes a packet: hours of a cut at 60 frames a second.
    auto run = run_tool(std::move(spec), {.limit = kMediaProbeLimit, .collect = {.out = std::size_t{32} << 20}});
    // A failed ffprobe run, or one that exits unsuccessfully, gives nothing rather than an answer
    // from partial output.
    if (!run || !run->status || !run->status->success()) return std::nullopt;
    std::optional<double> previous;
    double largest = 0;
    std::string_view rest = run->out;
    while (!rest.empty()) {
        const std::size_t nl = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, nl);
        rest.remove_prefix(std::min(nl + 1, rest.size()));
        const std::size_t comma = line.find(',');
        // Each line is "pts_time,flags", and a K in the flags marks a keyframe. A line without a
        // comma, without a K, or with an unreadable time is skipped.
        if (comma == std::string_view::npos || line.find('K', comma) == std::string_view::npos) continue;
        const auto at = parse_decimal(line.substr(0, comma));
        if (!at) continue;
        // Gaps are taken in the order ffprobe lists the packets. With keyframes at 0, 2 and 7 and
        // a length of 9, the gaps are 2 and 5 and the tail is 2, so the answer is 5.
        if (previous) largest = std::max(largest, *at - *previous);
        previous = at;
    }
    if (!previous) return std::nullopt;
    // A single keyframe at 0 in a 10-second file gives 10. A tail that comes out negative, because
    // the length falls before the last keyframe, loses to largest, which starts at 0.
    return std::max(largest, length - *previous);
}

}  // namespace orvel
