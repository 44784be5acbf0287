/*
 * Tests the pure builders behind a yt-dlp run. format_args maps a format id to a format selector
 * and extra words. rate_value normalises a rate text, and is_premiere_format tests an id's prefix.
 * download_paths fixes the final-path file, the ffmpeg folder and both output templates, and
 * download_args joins these with the options into the whole argument list. fixed_head rebuilds the
 * words every list starts with, and tail_after_head checks that prefix and hands back the rest, so
 * each command-line case states only its option-dependent tail.
 */
#include "media/download/download_args.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "media/download/format_args.hpp"

namespace orvel {
namespace {

using Words = std::vector<std::string>;

// Only exact ids have their own selector. Ids that differ in case ("MP3", "Gif"), an unlisted
// height such as 360, the bare "premiere-" and the empty id all fall back to "best" with no extra
// words.
TEST(FormatArgs, Table) {
    // Every video id except webm asks for an mp4 merge, the premiere ids included. mp3 instead
    // gets the audio-extraction words and webm gets nothing extra.
    const Words merge{"--merge-output-format", "mp4"};
    const struct {
        const char* id;
        const char* selector;
        Words extra;
    } cases[] = {
        {"mp3",
         "bestaudio/best",
         {"--extract-audio", "--audio-format", "mp3", "--audio-quality", "0", "--embed-thumbnail", "--add-metadata"}},
        {"gif", "bv*[height<=720]+ba/b[height<=720]/b", merge},
        {"webm", "bv*[ext=webm]+ba[ext=webm]/b[ext=webm]/b", {}},
        {"mp4-best", "bv*+ba/b", merge},
        {"premiere-best", "bv*+ba/b", merge},
        {"mp4-2160", "bv*[height<=2160]+ba/b[height<=2160]/b", merge},
        {"premiere-1440", "bv*[height<=1440]+ba/b[height<=1440]/b", merge},
        {"mp4-1080", "bv*[height<=1080]+ba/b[height<=1080]/b", merge},
        {"premiere-720", "bv*[height<=720]+ba/b[height<=720]/b", merge},
        {"mp4-480", "bv*[height<=480]+ba/b[height<=480]/b", merge},
        {"premiere-", "best", {}},
        {"MP3", "best", {}},
        {"Gif", "best", {}},
        {"mp4-360", "best", {}},
        {"", "best", {}},
    };
    for (const auto& c : cases) {
        // Puts the id into any failure message, so the failing row of the table can be found.
        SCOPED_TRACE(c.id);
        const auto f = format_args(c.id);
        EXPECT_EQ(f.selector, c.selector);
        EXPECT_EQ(f.extra, c.extra);
    }
}

TEST(FormatArgs, RateValueAndPremierePrefix) {
    // Surrounding spaces are trimmed, full-width ones too. A text ending in a digit gets "M"
    // appended, and one ending in an upper-case K, M or G is kept. A lower-case "500k" gets "M"
    // appended, giving "500kM".
    const std::pair<const char*, const char*> rates[] = {{"2", "2M"},       {"1.5", "1.5M"},        {"500K", "500K"},
                                                         {"500k", "500kM"}, {" 3 ", "3M"},          {"10M", "10M"},
                                                         {"1G", "1G"},      {"\u30002\u3000", "2M"}};
    for (const auto& [in, out] : rates) EXPECT_EQ(rate_value(in), out) << in;
    EXPECT_TRUE(is_premiere_format("premiere-"));
    EXPECT_TRUE(is_premiere_format("premiere-1080"));
    // The hyphen is part of the prefix and the test is case-sensitive, so "premiere" and
    // "Premiere-1080" are not premiere ids.
    EXPECT_FALSE(is_premiere_format("premiere"));
    EXPECT_FALSE(is_premiere_format("Premiere-1080"));
}

// Built once and shared by every DownloadArgs test below. The two texts come back unchanged as
// final_path_file and ffmpeg_dir.
const DownloadPaths kPaths = download_paths("/tmp/orvelydl-fp-1-2.txt", "/data/binaries");

// yt-dlp runs in the job's folder: the templates hold no folder at all, so that none of
// the user's folder passes through the template language or the file-name sanitizing.
TEST(DownloadArgs, TemplatesAreRelative) {
    EXPECT_EQ(kPaths.final_path_file, "/tmp/orvelydl-fp-1-2.txt");
    EXPECT_EQ(kPaths.ffmpeg_dir, "/data/binaries");
    // The B-suffixed precisions cap the title and other fields by byte count in yt-dlp's template
    // language, which keeps file names bounded.
    EXPECT_EQ(kPaths.output_template, "%(filename_title).200B.%(ext)s");
    EXPECT_EQ(kPaths.chapter_template,
              "%(filename_title).80B - %(section_number)03d %(section_title).45B [%(id).24B].%(ext)s");
}

// The file a conversion of yt-dlp's starts from is printed before the post-processing, right
// after the final paths' line, only when a file is given for it.
TEST(DownloadArgs, SourcePrintOnlyWhenAsked) {
    DownloadOptions o;
    o.url = "u";
    o.format_id = "mp3";
    const auto without = download_args(o, kPaths);
    // With no source_path_file, the only print is the final-path one from the fixed head.
    EXPECT_EQ(std::count(without.begin(), without.end(), "--print-to-file"), 1);
    DownloadPaths paths = kPaths;
    paths.source_path_file = "../orvelydl-src.txt";
    const auto with = download_args(o, paths);
    // Finding the final-path file's word and checking the three words after it shows that the
    // source print comes right after the final-path print, with its own file last.
    const auto fp = std::find(with.begin(), with.end(), kPaths.final_path_file);
    ASSERT_NE(fp, with.end());
    EXPECT_EQ(Words(fp + 1, fp + 4), (Words{"--print-to-file", "post_process:%(filepath)s", "../orvelydl-src.txt"}));
    // Adding the source print adds exactly those three words and nothing else.
    EXPECT_EQ(with.size(), without.size() + 3);
}

// Every argument list for kPaths begins with these words in this order; only the -f selector
// varies. Word 24 is that selector. The -P folders are relative to the job's working folder. The
// metadata steps drop leading dots from the title into filename_title, then replace the listed
// control and direction-mark characters with "_".
Words fixed_head(const std::string& selector) {
    return {"--newline",
            "--no-playlist",
            "--no-mtime",
            "--no-color",
            "--encoding",
            "utf-8",
            "--windows-filenames",
            "--hls-prefer-native",
            "--fragment-retries",
            "10",
            "--retries",
            "10",
            "--retry-sleep",
            "fragment:exp=1:8",
            "--print-to-file",
            "after_move:%(acodec)s %(duration)s\t%(filepath)s",
            kPaths.final_path_file,
            "--ffmpeg-location",
            kPaths.ffmpeg_dir,
            "-P",
            "home:files",
            "-P",
            "temp:../work",
            "-f",
            selector,
            "--parse-metadata",
            "%(title)S:^(?:\\.+\\s*)*(?P<filename_title>.*)",
            "--replace-in-metadata",
            "filename_title",
            "[\\x80-\\x9f\\u061c\\u200e\\u200f\\u202a-\\u202e\\u2066-\\u2069]",
            "_",
            "-o",
            kPaths.output_template};
}

// The prefix check is an EXPECT, not an ASSERT, so a wrong head is reported and the tail is still
// returned and compared. The selector comes from format_args, so the head follows the same id
// mapping as download_args.
Words tail_after_head(const DownloadOptions& o) {
    Words all = download_args(o, kPaths);
    const Words head = fixed_head(format_args(o.format_id).selector);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), all.begin())) << o.format_id;
    return Words(all.begin() + static_cast<std::ptrdiff_t>(head.size()), all.end());
}

// The tails show a fixed order: merge words, subtitles, sponsorblock, rate, cookies, chapter
// split, sections, live start, then "--" and the url. Default subtitle languages are "ko,en" and
// converted subtitles are SRT, except WebVTT for an embedding webm.
TEST(DownloadArgs, CommandLines) {
    struct Case {
        const char* name;
        DownloadOptions opts;
        Words tail;
    };
    // Each case starts from one url and mp4-1080 and changes only what it tests.
    auto opts = [](auto&& edit) {
        DownloadOptions o;
        o.url = "https://v/1";
        o.format_id = "mp4-1080";
        edit(o);
        return o;
    };
    const Case cases[] = {
        {"plain", opts([](auto&) {}), {"--merge-output-format", "mp4", "--", "https://v/1"}},
        {"url kept as received, even one like an option",
         opts([](auto& o) {
             // Spaces and a leading "-o" survive untouched, because the url always follows "--".
             o.url = " -o /etc/x ";
             o.format_id = "webm";
         }),
         {"--", " -o /etc/x "}},
        {"subtitles with defaults",
         opts([](auto& o) { o.subtitles_enabled = true; }),
         {"--merge-output-format", "mp4", "--write-subs", "--sub-langs", "ko,en", "--convert-subs", "srt", "--",
          "https://v/1"}},
        {"subtitles with everything, languages untrimmed",
         opts([](auto& o) {
             // subtitle_langs reaches yt-dlp untrimmed, unlike the rate, the browser and the
             // section, which are trimmed.
             o.subtitles_enabled = o.subtitle_auto = o.subtitle_embed = true;
             o.subtitle_langs = " en ";
         }),
         {"--merge-output-format", "mp4", "--write-subs", "--write-auto-subs", "--sub-langs", " en ", "--convert-subs",
          "srt", "--embed-subs", "--", "https://v/1"}},
        {"webm embeds WebVTT, the only subtitles it holds",
         opts([](auto& o) {
             o.format_id = "webm";
             o.subtitles_enabled = o.subtitle_embed = true;
         }),
         {"--write-subs", "--sub-langs", "ko,en", "--convert-subs", "vtt", "--embed-subs", "--", "https://v/1"}},
        {"webm without embedding keeps SRT files",
         opts([](auto& o) {
             o.format_id = "webm";
             o.subtitles_enabled = true;
         }),
         {"--write-subs", "--sub-langs", "ko,en", "--convert-subs", "srt", "--", "https://v/1"}},
        {"mp3 never gets subtitles",
         opts([](auto& o) {
             o.format_id = "mp3";
             o.subtitles_enabled = o.subtitle_auto = o.subtitle_embed = true;
             o.subtitle_langs = "ja";
         }),
         {"--extract-audio", "--audio-format", "mp3", "--audio-quality", "0", "--embed-thumbnail", "--add-metadata",
          "--", "https://v/1"}},
        {"unknown id keeps subtitles",
         opts([](auto& o) {
             // An unknown id gets no extras of its own, but unlike mp3 it still takes the subtitle
             // words.
             o.format_id = "MP3";
             o.subtitles_enabled = true;
         }),
         {"--write-subs", "--sub-langs", "ko,en", "--convert-subs", "srt", "--", "https://v/1"}},
        {"every extra, trimmed where they are",
         opts([](auto& o) {
             o.sponsorblock = true;
             // " 3 " goes through rate_value and becomes "3M". The section becomes
             // "*00:01:00-00:02:30", and live_from_start also adds "--wait-for-video 0".
             o.rate_limit = " 3 ";
             o.cookies_browser = " chrome ";
             o.split_chapters = true;
             o.download_section = " 00:01:00-00:02:30 ";
             o.live_from_start = true;
         }),
         {"--merge-output-format", "mp4", "--sponsorblock-remove",
          "sponsor,selfpromo,interaction,intro,outro,music_offtopic", "--limit-rate", "3M", "--cookies-from-browser",
          "chrome", "--split-chapters", "-o", "chapter:" + kPaths.chapter_template, "--download-sections",
          "*00:01:00-00:02:30", "--live-from-start", "--wait-for-video", "0", "--", "https://v/1"}},
        {"blank texts add nothing",
         opts([](auto& o) {
             o.format_id = "webm";
             // Texts of only spaces or tabs count as empty and add no option at all.
             o.rate_limit = "  ";
             o.cookies_browser = "\t";
             o.download_section = " ";
         }),
         {"--", "https://v/1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tail_after_head(c.opts), c.tail);
    }
}

}  // namespace
}  // namespace orvel
