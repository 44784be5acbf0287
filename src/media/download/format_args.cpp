/*
 * Maps a download kind's id to yt-dlp's -f selector and extra arguments by a lookup in a fixed
 * table. mp3 is handled apart from the table, and an id found nowhere falls back to plain "best".
 * The file also shapes the --limit-rate value and tells premiere kinds by their prefix.
 */
#include "media/download/format_args.hpp"

#include <array>

#include "base/text.hpp"

namespace orvel {
namespace {

struct FormatRow {
    std::string_view id;
    std::string_view selector;
    bool merge_to_mp4;  // extra: --merge-output-format mp4
};

constexpr std::string_view kMp3Selector = "bestaudio/best";

// Each premiere row carries the same selector and merge flag as the mp4 row of its height. Only
// is_premiere_format tells the two apart. The lookup walks the rows in order and stops at the
// first id that matches.
constexpr std::array<FormatRow, 14> kFormats = {{
    {"gif", "bv*[height<=720]+ba/b[height<=720]/b", true},
    {"webm", "bv*[ext=webm]+ba[ext=webm]/b[ext=webm]/b", false},
    {"mp4-best", "bv*+ba/b", true},
    {"premiere-best", "bv*+ba/b", true},
    {"mp4-2160", "bv*[height<=2160]+ba/b[height<=2160]/b", true},
    {"premiere-2160", "bv*[height<=2160]+ba/b[height<=2160]/b", true},
    {"mp4-1440", "bv*[height<=1440]+ba/b[height<=1440]/b", true},
    {"premiere-1440", "bv*[height<=1440]+ba/b[height<=1440]/b", true},
    {"mp4-1080", "bv*[height<=1080]+ba/b[height<=1080]/b", true},
    {"premiere-1080", "bv*[height<=1080]+ba/b[height<=1080]/b", true},
    {"mp4-720", "bv*[height<=720]+ba/b[height<=720]/b", true},
    {"premiere-720", "bv*[height<=720]+ba/b[height<=720]/b", true},
    {"mp4-480", "bv*[height<=480]+ba/b[height<=480]/b", true},
    {"premiere-480", "bv*[height<=480]+ba/b[height<=480]/b", true},
}};

}  // namespace

FormatArgs format_args(std::string_view format_id) {
    // mp3 lies outside the table because it needs more than the merge flag: audio extraction at
    // quality 0, with the thumbnail and metadata embedded.
    if (format_id == "mp3") {
        return {std::string(kMp3Selector),
                {"--extract-audio", "--audio-format", "mp3", "--audio-quality", "0", "--embed-thumbnail",
                 "--add-metadata"}};
    }
    for (const auto& row : kFormats) {
        if (row.id != format_id) continue;
        FormatArgs out{std::string(row.selector), {}};
        if (row.merge_to_mp4) out.extra = {"--merge-output-format", "mp4"};
        return out;
    }
    // An id in neither place gets yt-dlp's plain "best" and no extra arguments, for example
    // "mp4-360" gives {"best", {}}.
    return {"best", {}};
}

std::string rate_value(std::string_view rate_limit) {
    const std::string_view trimmed = text::trim(rate_limit);
    std::string value(trimmed);
    // Examples: " 5 " gives "5M" and "500K" stays "500K". An empty field has '\0' as its last
    // character, so it gives just "M".
    const char last = trimmed.empty() ? '\0' : trimmed.back();
    if (last != 'G' && last != 'K' && last != 'M') value += 'M';
    return value;
}

bool is_premiere_format(std::string_view format_id) { return format_id.starts_with("premiere-"); }

}  // namespace orvel
