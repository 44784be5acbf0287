// yt-dlp's `-j` output: the JSON-line finder, then the video description with its format
// pickers.

#include "base/bounded_json.hpp"
#include "fuzz_check.hpp"
#include "media/probe/formats.hpp"
#include "media/probe/get_video_info.hpp"

using namespace orvel;
using nlohmann::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view out = fuzz::as_text(data, size);
    const auto line = first_json_line(out);
    if (!line) {
        // A missing line is allowed only when no line of the output starts with '{': not the first
        // line, and no line after a newline.
        fuzz::expect(out.rfind('{', 0) != 0 && out.find("\n{") == std::string_view::npos,
                     "a line that begins with { is found");
        return 0;
    }
    // The found line must be a slice of `out` itself, lying within its bounds, and not text from
    // somewhere else.
    fuzz::expect(line->data() >= out.data() && line->data() + line->size() <= out.data() + out.size(),
                 "the line lies inside the output");
    fuzz::expect(!line->empty() && line->front() == '{' && line->find('\n') == std::string_view::npos,
                 "one line that begins with {");

    const auto info = video_info_from_json(*line);
    const auto doc = parse_bounded_json(*line);
    // The description must read exactly when the bounded parser accepts the line, so `doc` is
    // valid whenever `info` is.
    fuzz::expect(info.ok() == doc.ok(), "the description reads exactly when its line is JSON");
    if (!info) return 0;
    const json written = fuzz::written_json(wire::to_json(*info));
    fuzz::expect(written["title"].is_string(), "a title");

    const json& formats = field(*doc, "formats");
    if (!formats.is_array()) {
        // Without a formats array the highest-format fields must stay at 0 and empty.
        fuzz::expect(info->max_height == 0 && info->max_vcodec.empty() && info->max_acodec.empty(), "no formats");
        return 0;
    }
    bool any_video_at_max = false;
    for (const json& f : formats) {
        // Only formats with a real video codec and a whole-number height take part in the maximum.
        if (!is_real_codec(f, "vcodec")) continue;
        const auto height = whole_count(field(f, "height"));
        if (!height) continue;
        fuzz::expect(*height <= info->max_height, "no video format is higher than the highest");
        any_video_at_max = any_video_at_max || *height == info->max_height;
    }
    // A max_height of 0 needs no matching format; any other value must be the height of some video
    // format.
    fuzz::expect(info->max_height == 0 || any_video_at_max, "the highest is one of the formats");
    // The best video format at that height must carry the frame rate recorded in `max_fps`.
    if (const auto best = best_video_format(formats, info->max_height))
        fuzz::expect(best->value == info->max_fps, "the frame rate of the best video format");
    return 0;
}
