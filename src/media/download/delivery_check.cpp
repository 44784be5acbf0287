#include "media/download/delivery_check.hpp"

#include <algorithm>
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

// What the whole of the download lasts, as far as the job knows: yt-dlp's length of the
// file, else the page's, which holds for a single file and no live stream still growing.
// SponsorBlock's removals shorten a file by what they remove, which yt-dlp's length need
// not show.
std::optional<double> whole_length(const DownloadOptions& opts, const JobFile& file, std::size_t reported_count) {
    if (opts.sponsorblock) return std::nullopt;
    if (file.duration) return file.duration;
    if (opts.live_from_start || reported_count != 1 || opts.duration_seconds == 0) return std::nullopt;
    return static_cast<double>(opts.duration_seconds);
}

MediaExpectation expectation(const DownloadOptions& opts, const JobFile& file, std::size_t reported_count) {
    const std::string& id = opts.format_id;
    MediaExpectation e;
    e.audio = id == "mp3";
    e.video = id == "gif" || id == "webm" || id.starts_with("mp4-") || is_premiere_format(id);
    // A GIF has no sound; the others keep the chosen format's.
    if (e.video && id != "gif") e.audio = has_sound(file.acodec);
    if (!file.reported) return e;
    if (!text::trim(opts.download_section).empty()) {
        e.length = section_length(opts);
    } else {
        e.min_length = whole_length(opts, file, reported_count);
    }
    return e;
}

std::string refusal(const std::filesystem::path& file, const std::string& fault) {
    return "받은 파일에 문제가 있어 저장하지 않았습니다: " + text::lossy_utf8(file.filename().native()) + " (" + fault +
           "). 다시 시도하거나 다른 화질·형식을 골라주세요. 구간을 지정했다면 영상 길이 안의 구간인지 확인해주세요.";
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
    const auto reported = static_cast<std::size_t>(
        std::count_if(files.begin(), files.end(), [](const JobFile& f) { return f.reported; }));
    for (const auto& file : files) {
        if (!file.reported && is_subtitle(file.path)) continue;
        MediaExpectation expected = expectation(opts, file, reported);
        // yt-dlp converts what it downloaded however much of it came: the download is held
        // to its own stated end, and the conversion to the download's length.
        const auto source = file.reported && early != nullptr ? early->source_facts(file.path) : std::nullopt;
        if (source) {
            if (const auto fault = media_fault(source->facts, MediaExpectation{}))
                return err(refusal(source->source, *fault));
            if (!expected.length && !expected.min_length && !opts.sponsorblock)
                expected.min_length = source->facts.duration;
        }
        const auto fault = media_fault_of(ffprobe, file.path, expected, early);
        if (fault) return err(refusal(file.path, *fault));
    }
    return {};
}

Result<double> check_conversion_source(const std::filesystem::path& ffprobe, const DownloadOptions& opts,
                                       const JobFile& source, std::size_t reported_count) {
    // What yt-dlp downloaded, not yet the GIF or the MOV it becomes.
    DownloadOptions downloaded = opts;
    downloaded.format_id = "mp4-best";
    MediaExpectation expected = expectation(downloaded, source, reported_count);
    // A cut is held to its span once converted, with the keyframe allowance of a delivery.
    expected.length.reset();
    auto facts = probe_media(ffprobe, source.path);
    if (!facts) return err(refusal(source.path, facts.error()));
    if (auto fault = media_fault(*facts, expected)) return err(refusal(source.path, *fault));
    return facts->duration;
}

}  // namespace orvel
