#include "media/media_check.hpp"

#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "base/bounded_json.hpp"
#include "base/text.hpp"
#include "base/tool_run.hpp"
#include "media/decimal.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {
namespace {

using nlohmann::json;

// The most packets read from a file's tail: minutes of sound and picture after the last
// keyframe, some two megabytes of answer.
constexpr int kTailPackets = 20000;

// The header and index give the streams' kinds, the picture's size and the stated lengths
// without a decode. A seek past any end lands on the last keyframe, from which the packets
// to the end are read, not decoded: where they stop is where the data stops. A file cut
// short keeps the header of the whole, and its index points past its end.
std::vector<std::string> probe_args(const std::filesystem::path& file) {
    return {// "warning" for the remark that a length was only estimated from the bit rate.
            "-v", "warning", "-read_intervals", "99999999%+#" + std::to_string(kTailPackets), "-show_entries",
            "stream=index,codec_type,width,height,start_time,duration:stream_disposition=attached_pic:format=format_"
            "name,start_time,duration:packet=stream_index,pts_time,dts_time,duration_time",
            "-of", "json",
            // "file:" keeps a name from being read as another protocol or as an option.
            "-i", "file:" + file.string()};
}

constexpr std::string_view kEstimated = "Estimating duration from bitrate";

std::optional<double> seconds_of(const json& object, const char* key = "duration") {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    const auto value = parse_decimal(it->get<std::string>());
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return *value;
}

int whole_of(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<int>() : 0;
}

bool is_mp4_family(const json& format) {
    const auto name = format.find("format_name");
    return name != format.end() && name->is_string() && name->get<std::string>().starts_with("mov,mp4,");
}

const json& array_of(const json& doc, const char* key) {
    static const json empty = json::array();
    const auto it = doc.find(key);
    return it != doc.end() && it->is_array() ? *it : empty;
}

MediaFacts facts_of(const json& doc, bool length_estimated) {
    MediaFacts facts;
    double longest_stream = 0;
    std::map<int, std::string> kinds;  // of the sound and picture streams, by index
    // Where those streams say they end; a subtitle track may run past them.
    std::optional<double> stated_end, stated_audio_end;
    for (const auto& s : array_of(doc, "streams")) {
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
            if (const auto d = seconds_of(s)) {
                const double end = seconds_of(s, "start_time").value_or(0) + *d;
                stated_audio_end = std::max(stated_audio_end.value_or(0), end);
            }
        } else {
            continue;
        }
        if (cover) continue;
        kinds[whole_of(s, "index")] = *type;
        longest_stream = std::max(longest_stream, seconds_of(s).value_or(0));
        if (const auto d = seconds_of(s)) {
            const double end = seconds_of(s, "start_time").value_or(0) + *d;
            stated_end = std::max(stated_end.value_or(0), end);
        }
    }
    // The container's length wins where it gives one: a cut past the end keeps its streams'
    // stated lengths in a container that holds nothing to play.
    const auto format = doc.find("format");
    const bool has_format = format != doc.end() && format->is_object();
    const auto container = has_format ? seconds_of(*format) : std::nullopt;
    facts.duration = std::max(0.0, container.value_or(longest_stream));
    const double start = has_format ? seconds_of(*format, "start_time").value_or(0) : 0;

    const json& packets = array_of(doc, "packets");
    std::optional<double> tail_end, tail_audio_end;
    for (const auto& p : packets) {
        if (!p.is_object()) continue;
        const auto kind = kinds.find(whole_of(p, "stream_index"));
        auto at = seconds_of(p, "pts_time");
        if (!at) at = seconds_of(p, "dts_time");
        if (kind == kinds.end() || !at) continue;
        const double end = *at + seconds_of(p, "duration_time").value_or(0) - start;
        tail_end = std::max(tail_end.value_or(end), end);
        if (kind->second == "audio") tail_audio_end = std::max(tail_audio_end.value_or(end), end);
    }
    if (stated_end) facts.stated_end = *stated_end - start;
    if (stated_audio_end) facts.audio_end = *stated_audio_end - start;
    if (!facts.audio_end && tail_audio_end) facts.audio_end = tail_audio_end;
    // An answer without the list read nothing of the tail.
    const auto listed = doc.find("packets");
    const bool whole_tail = listed != doc.end() && listed->is_array() && packets.size() < std::size_t{kTailPackets};
    if (length_estimated) {
        // Only the data says how long such a file plays.
        if (tail_end) facts.duration = std::max(facts.duration, *tail_end);
    } else if (whole_tail && tail_end) {
        facts.data_end = tail_end;
    } else if (whole_tail && is_mp4_family(has_format ? *format : json::object())) {
        // Its index points past the end of a file cut short: no packet at all. Other
        // demuxers (Ogg, WAV) read nothing after a seek past the end of a whole file too.
        facts.data_end = 0;
    }
    return facts;
}

std::string seconds_text(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", s);
    return buf;
}

}  // namespace

Result<MediaFacts> probe_media(const std::filesystem::path& ffprobe, const std::filesystem::path& file,
                               std::chrono::milliseconds limit) {
    SpawnSpec spec = make_command(ffprobe);
    spec.args = probe_args(file);
    // A whole tail of packets is some two megabytes of answer.
    auto run = run_tool(std::move(spec), {.limit = limit, .collect = {.out = std::size_t{8} << 20}});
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
    return facts_of(*doc, run->err.find(kEstimated) != std::string::npos);
}

double min_length_slack(double length) { return std::max(2.0, length / 100); }

std::optional<std::string> media_fault(const MediaFacts& facts, const MediaExpectation& expected) {
    if (expected.video && !facts.video) return "영상 스트림이 없습니다";
    if (expected.audio && !facts.audio) return "소리 스트림이 없습니다";
    if (expected.frame && (facts.width != expected.frame->first || facts.height != expected.frame->second)) {
        return "화면 크기가 " + std::to_string(facts.width) + "×" + std::to_string(facts.height) + "입니다 (" +
               std::to_string(expected.frame->first) + "×" + std::to_string(expected.frame->second) + "이어야 합니다)";
    }
    if (!(facts.duration > 0)) return "재생 길이가 0초입니다 (재생할 내용이 없습니다)";
    const double stated = facts.stated_end.value_or(facts.duration);
    if (facts.data_end && *facts.data_end < stated - kDataEndSlack) {
        // An index that points past the file's end gives no packet at all.
        const std::string from = *facts.data_end > 0 ? seconds_text(*facts.data_end) + "초 이후의" : "끝부분의";
        return "파일이 중간에 끊겨 있습니다 (재생 길이 " + seconds_text(stated) + "초 중 " + from +
               " 데이터가 없습니다)";
    }
    if (expected.min_length && facts.duration < *expected.min_length - min_length_slack(*expected.min_length)) {
        return "재생 길이가 " + seconds_text(facts.duration) + "초로, 받은 영상의 길이 " +
               seconds_text(*expected.min_length) + "초보다 짧습니다";
    }
    if (expected.length && std::fabs(facts.duration - *expected.length) > expected.length_slack) {
        return "재생 길이가 " + seconds_text(facts.duration) + "초로, 요청한 " + seconds_text(*expected.length) +
               "초와 다릅니다";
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
