/*
 * Builds yt-dlp's argument list for a download job from the user's options and the run's paths.
 * One Context per call bundles the options, the paths and the format words that format_args
 * derives from the format id. kRows pairs a condition with a word maker; download_args walks it in
 * order, so the table's order is the command line's order. download_paths fills in the relative
 * file-name templates beside the two given paths.
 */
#include "media/download/download_args.hpp"

#include <array>

#include "base/text.hpp"
#include "media/download/final_path_file.hpp"
#include "media/download/format_args.hpp"
#include "media/download/job_folder.hpp"
#include "media/download/section_check.hpp"

namespace orvel {
namespace {

using Words = std::vector<std::string>;

// The references must outlive the call of download_args that builds this; format is held by value
// because it is made from opts.format_id there.
struct Context {
    const DownloadOptions& opts;
    const DownloadPaths& paths;
    const FormatArgs format;
};

// Options of only white space count as unset, and set ones are passed without their surrounding
// spaces.
std::string trimmed(const std::string& s) { return std::string(text::trim(s)); }

// The languages fall back to "ko,en" when none are given. For example, a WebM with embedding on
// gives "--convert-subs vtt ... --embed-subs", and any other case gives srt.
Words subtitle_words(const Context& c) {
    Words w{"--write-subs"};
    if (c.opts.subtitle_auto) w.emplace_back("--write-auto-subs");
    // A WebM holds WebVTT subtitles only: yt-dlp embeds no SRT into one.
    const bool embed_in_webm = c.opts.subtitle_embed && c.opts.format_id == "webm";
    w.insert(w.end(), {"--sub-langs", c.opts.subtitle_langs.empty() ? "ko,en" : c.opts.subtitle_langs, "--convert-subs",
                       embed_in_webm ? "vtt" : "srt"});
    if (c.opts.subtitle_embed) w.emplace_back("--embed-subs");
    return w;
}

// Captureless lambdas convert to these plain function pointers, which lets the whole table be one
// constant array.
struct ArgRow {
    bool (*when)(const Context&);
    Words (*words)(const Context&);
};

bool always(const Context&) { return true; }

// In command-line order; a row adds its words when its condition holds.
const std::array<ArgRow, 26> kRows = {{
    {always, [](const Context&) -> Words { return {"--newline"}; }},
    {always, [](const Context&) -> Words { return {"--no-playlist"}; }},
    {always, [](const Context&) -> Words { return {"--no-mtime"}; }},
    {always, [](const Context&) -> Words { return {"--no-color"}; }},
    {always,
     [](const Context&) -> Words {
         return {"--encoding", "utf-8"};
     }},
    {always, [](const Context&) -> Words { return {"--windows-filenames"}; }},
    {always, [](const Context&) -> Words { return {"--hls-prefer-native"}; }},
    {always,
     [](const Context&) -> Words {
         return {"--fragment-retries", "10"};
     }},
    {always,
     [](const Context&) -> Words {
         return {"--retries", "10"};
     }},
    {always,
     [](const Context&) -> Words {
         return {"--retry-sleep", "fragment:exp=1:8"};
     }},
    {always,
     [](const Context& c) -> Words {
         // After the run, read_final_path reads from this file the path that yt-dlp printed.
         return {"--print-to-file", kFinalPathTemplate, c.paths.final_path_file};
     }},
    // Printed before the post-processing, which converts the download and deletes it.
    {[](const Context& c) { return !c.paths.source_path_file.empty(); },
     [](const Context& c) -> Words {
         return {"--print-to-file", kSourcePathTemplate, c.paths.source_path_file};
     }},
    {always,
     [](const Context& c) -> Words {
         return {"--ffmpeg-location", c.paths.ffmpeg_dir};
     }},
    // Finished files in one subfolder, everything still coming in the other.
    {always,
     [](const Context&) -> Words {
         return {"-P", "home:" + std::string(kJobOutputDir), "-P", "temp:../" + std::string(kJobWorkDir)};
     }},
    {always,
     [](const Context& c) -> Words {
         return {"-f", c.format.selector};
     }},
    {always,
     [](const Context&) -> Words {
         return {std::begin(kFileTitleArgs), std::end(kFileTitleArgs)};
     }},
    {always,
     [](const Context& c) -> Words {
         return {"-o", c.paths.output_template};
     }},
    {[](const Context& c) { return !c.format.extra.empty(); }, [](const Context& c) { return c.format.extra; }},
    {[](const Context& c) { return c.opts.subtitles_enabled && c.opts.format_id != "mp3"; }, subtitle_words},
    {[](const Context& c) { return c.opts.sponsorblock; },
     [](const Context&) -> Words {
         return {"--sponsorblock-remove", "sponsor,selfpromo,interaction,intro,outro,music_offtopic"};
     }},
    {[](const Context& c) { return !trimmed(c.opts.rate_limit).empty(); },
     [](const Context& c) -> Words {
         return {"--limit-rate", rate_value(c.opts.rate_limit)};
     }},
    {[](const Context& c) { return !trimmed(c.opts.cookies_browser).empty(); },
     [](const Context& c) -> Words {
         return {"--cookies-from-browser", trimmed(c.opts.cookies_browser)};
     }},
    {[](const Context& c) { return c.opts.split_chapters; },
     // yt-dlp's own chapter template puts no byte limit on the titles.
     [](const Context& c) -> Words {
         return {"--split-chapters", "-o", "chapter:" + c.paths.chapter_template};
     }},
    {[](const Context& c) { return !trimmed(c.opts.download_section).empty(); },
     [](const Context& c) -> Words {
         return {"--download-sections", section_arg(c.opts.download_section)};
     }},
    {[](const Context& c) { return c.opts.live_from_start; },
     [](const Context&) -> Words {
         return {"--live-from-start", "--wait-for-video", "0"};
     }},
    // The URL is outside input: "--" keeps one that begins with "-" from being an option.
    {always,
     [](const Context& c) -> Words {
         return {"--", c.opts.url};
     }},
}};

}  // namespace

// source_path_file keeps its empty default, so that row of kRows is skipped unless a caller sets
// it.
DownloadPaths download_paths(std::string final_path_file, std::string ffmpeg_dir) {
    return {std::move(final_path_file), std::move(ffmpeg_dir), kMainFileTemplate, kChapterFileTemplate};
}

// Of the 26 rows, 17 always apply, so with no optional setting the list holds those rows' words
// only, ending with "--" and the URL. Each conditional row, such as a rate limit or a section,
// inserts its words at its own place in the table, not at the end.
std::vector<std::string> download_args(const DownloadOptions& opts, const DownloadPaths& paths) {
    const Context c{opts, paths, format_args(opts.format_id)};
    Words args;
    for (const auto& row : kRows) {
        if (!row.when(c)) continue;
        auto words = row.words(c);
        // The words are moved, not copied, since each row's vector is a temporary that is dropped
        // right after.
        args.insert(args.end(), std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()));
    }
    return args;
}

}  // namespace orvel
