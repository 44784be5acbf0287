#pragma once
// What a finished media file holds, asked of ffprobe under a time limit, and the check of
// it against what a job promised: a job answers "ok" only for files that decode as asked.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace orvel {

// How long ffprobe may take over one file: it reads the header, the index and the last
// packets only.
inline constexpr std::chrono::seconds kMediaProbeLimit{30};

struct MediaFacts {
    bool video = false;  // a video stream that is not an attached picture (a cover)
    bool audio = false;
    int width = 0;  // of the first such video stream
    int height = 0;
    double duration = 0;  // seconds; the container's, else the longest stream's; 0 when unknown
    // Seconds from the start to where the file's data really ends, read from its last
    // packets; nothing when the file states no length of its own (ffprobe estimated it from
    // the bit rate) or its tail holds more packets than are read.
    std::optional<double> data_end;
    // Seconds from the start to where the picture and sound streams say they end; nothing
    // when none says (the container's length then stands for it).
    std::optional<double> stated_end;
    // Seconds from the start to where the sound ends; nothing when the file does not say.
    std::optional<double> audio_end;
};

// ffprobe's answer for `file`, or a Korean sentence saying why none came (ffprobe could not
// be started, ran past `limit` and was stopped, or could not read the file).
Result<MediaFacts> probe_media(const std::filesystem::path& ffprobe, const std::filesystem::path& file,
                               std::chrono::milliseconds limit = kMediaProbeLimit);

struct MediaExpectation {
    bool video = false;
    bool audio = false;
    std::optional<std::pair<int, int>> frame;  // width, height exactly
    std::optional<double> length;              // seconds, when the job asked for a span
    double length_slack = 1.0;                 // allowed difference from `length`, in seconds
    std::optional<double> min_length;          // seconds the whole of what was downloaded lasts
};

// How far the data may end before the stated end: the last frame's own length, and the
// rounding of the stated length.
inline constexpr double kDataEndSlack = 2.0;

// How much shorter than the length the job knows a whole file may play: sites round their
// lengths, and encoders pad or trim the sound at either end.
double min_length_slack(double length);

// Nothing when `facts` keep the promise; otherwise a Korean clause naming what is wrong
// ("영상 스트림이 없습니다", "재생 길이가 0초입니다", "파일이 중간에 끊겨 있습니다 ...", ...),
// for the caller to put into its sentence with the file's name and what to try.
std::optional<std::string> media_fault(const MediaFacts& facts, const MediaExpectation& expected);

// probe_media, then media_fault: the Korean clause of what is wrong, or nothing.
std::optional<std::string> check_media(const std::filesystem::path& ffprobe, const std::filesystem::path& file,
                                       const MediaExpectation& expected,
                                       std::chrono::milliseconds limit = kMediaProbeLimit);

}  // namespace orvel
