#include "media/media_check.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "base/bounded_json.hpp"
#include "base/text.hpp"
#include "base/tool_run.hpp"
#include "media/decimal.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {
namespace {

using nlohmann::json;

// Only the header and index are read: the streams' kinds, the picture's size and the
// lengths, which every container states without a decode.
std::vector<std::string> probe_args(const std::filesystem::path& file) {
    return {"-v", "error", "-show_entries",
            "stream=codec_type,width,height,duration:stream_disposition=attached_pic:format=duration", "-of", "json",
            // "file:" keeps a name from being read as another protocol or as an option.
            "-i", "file:" + file.string()};
}

std::optional<double> seconds_of(const json& object) {
    const auto it = object.find("duration");
    if (it == object.end() || !it->is_string()) return std::nullopt;
    const auto value = parse_decimal(it->get<std::string>());
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return *value;
}

int whole_of(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<int>() : 0;
}

MediaFacts facts_of(const json& doc) {
    MediaFacts facts;
    double longest_stream = 0;
    const auto streams = doc.find("streams");
    for (const auto& s : streams != doc.end() && streams->is_array() ? *streams : json::array()) {
        if (!s.is_object()) continue;
        const auto type = s.find("codec_type");
        if (type == s.end() || !type->is_string()) continue;
        const auto disposition = s.find("disposition");
        const bool cover =
            disposition != s.end() && disposition->is_object() && whole_of(*disposition, "attached_pic") != 0;
        if (*type == "video" && !cover) {
            if (!facts.video) {
                facts.width = whole_of(s, "width");
                facts.height = whole_of(s, "height");
            }
            facts.video = true;
        } else if (*type == "audio") {
            facts.audio = true;
        } else {
            continue;
        }
        if (!cover) longest_stream = std::max(longest_stream, seconds_of(s).value_or(0));
    }
    // The container's length wins where it gives one: a cut past the end keeps its streams'
    // stated lengths in a container that holds nothing to play.
    const auto format = doc.find("format");
    const auto container = format != doc.end() && format->is_object() ? seconds_of(*format) : std::nullopt;
    facts.duration = std::max(0.0, container.value_or(longest_stream));
    return facts;
}

}  // namespace

Result<MediaFacts> probe_media(const std::filesystem::path& ffprobe, const std::filesystem::path& file,
                               std::chrono::milliseconds limit) {
    SpawnSpec spec = make_command(ffprobe);
    spec.args = probe_args(file);
    auto run = run_tool(std::move(spec), {.limit = limit});
    if (!run) return err("ffprobe를 실행하지 못했습니다 (" + run.error() + ")");
    if (!run->status) {
        return err("ffprobe가 " + std::to_string(limit.count() / 1000) + "초 안에 파일을 읽지 못했습니다");
    }
    if (!run->status->success()) {
        const std::string why(text::trim(text::lossy_utf8(run->err)));
        return err("파일을 읽을 수 없습니다 (ffprobe: " + (why.empty() ? std::string("출력 없음") : why) + ")");
    }
    auto doc = parse_bounded_json(text::lossy_utf8(run->out));
    if (!doc || !doc->is_object()) return err("ffprobe의 답을 읽을 수 없습니다");
    return facts_of(*doc);
}

std::optional<std::string> media_fault(const MediaFacts& facts, const MediaExpectation& expected) {
    if (expected.video && !facts.video) return "영상 스트림이 없습니다";
    if (expected.audio && !facts.audio) return "소리 스트림이 없습니다";
    if (expected.frame && (facts.width != expected.frame->first || facts.height != expected.frame->second)) {
        return "화면 크기가 " + std::to_string(facts.width) + "×" + std::to_string(facts.height) + "입니다 (" +
               std::to_string(expected.frame->first) + "×" + std::to_string(expected.frame->second) + "이어야 합니다)";
    }
    if (!(facts.duration > 0)) return "재생 길이가 0초입니다 (재생할 내용이 없습니다)";
    if (expected.length && std::fabs(facts.duration - *expected.length) > expected.length_slack) {
        return "재생 길이가 " + text::one_decimal(facts.duration) + "초로, 요청한 " +
               text::one_decimal(*expected.length) + "초와 다릅니다";
    }
    return std::nullopt;
}

std::optional<std::string> check_media(const std::filesystem::path& ffprobe, const std::filesystem::path& file,
                                       const MediaExpectation& expected, std::chrono::milliseconds limit) {
    auto facts = probe_media(ffprobe, file, limit);
    if (!facts) return facts.error();
    return media_fault(*facts, expected);
}

}  // namespace orvel
