#include "media/download/delivery_check.hpp"

#include <array>
#include <string_view>

#include "base/text.hpp"
#include "media/download/format_args.hpp"
#include "media/download/keyframe_gap.hpp"
#include "media/download/section_check.hpp"
#include "media/media_check.hpp"

namespace orvel {
namespace {

// Subtitles are text beside the video; ffprobe has nothing to say of their streams.
bool is_subtitle(const std::filesystem::path& file) {
    constexpr std::array<std::string_view, 6> kExts = {".srt", ".vtt", ".ass", ".ssa", ".lrc", ".ttml"};
    const std::string ext = text::ascii_lower(file.extension().native());
    for (const auto e : kExts) {
        if (ext == e) return true;
    }
    return false;
}

// yt-dlp's "none" is a format without sound; "NA" or nothing, a site that did not say.
bool has_sound(const std::string& acodec) { return !acodec.empty() && acodec != "none" && acodec != "NA"; }

MediaExpectation expectation(const DownloadOptions& opts, const JobFile& file) {
    const std::string& id = opts.format_id;
    MediaExpectation e;
    e.audio = id == "mp3";
    e.video = id == "gif" || id == "webm" || id.starts_with("mp4-") || is_premiere_format(id);
    // A GIF has no sound; the others keep the chosen format's.
    if (e.video && id != "gif") e.audio = has_sound(file.acodec);
    if (file.reported) e.length = section_length(opts);
    return e;
}

// A cut that plays longer than asked may have begun at the keyframe before the start: it is
// allowed one keyframe interval more, which is measured only then. One that plays shorter
// is never let through so.
std::optional<std::string> media_fault_of(const std::filesystem::path& ffprobe, const std::filesystem::path& file,
                                          MediaExpectation expected, const EarlyProbes* early) {
    const auto asked = early != nullptr ? early->facts_for(file) : std::nullopt;
    auto facts = asked ? Result<MediaFacts>(*asked) : probe_media(ffprobe, file);
    if (!facts) return facts.error();
    auto fault = media_fault(*facts, expected);
    if (!fault || !expected.length || !facts->video || !(facts->duration > *expected.length)) return fault;
    const auto gap = largest_keyframe_gap(ffprobe, file, facts->duration);
    if (!gap) return fault;
    expected.length_slack += *gap;
    return media_fault(*facts, expected);
}

}  // namespace

Status check_delivered_media(const std::filesystem::path& ffprobe, const DownloadOptions& opts,
                             const std::vector<JobFile>& files, const EarlyProbes* early) {
    for (const auto& file : files) {
        if (!file.reported && is_subtitle(file.path)) continue;
        const auto fault = media_fault_of(ffprobe, file.path, expectation(opts, file), early);
        if (!fault) continue;
        return err("받은 파일에 문제가 있어 저장하지 않았습니다: " + text::lossy_utf8(file.path.filename().native()) +
                   " (" + *fault +
                   "). 다시 시도하거나 다른 화질·형식을 골라주세요. 구간을 지정했다면 영상 길이 안의 구간인지 "
                   "확인해주세요.");
    }
    return {};
}

}  // namespace orvel
