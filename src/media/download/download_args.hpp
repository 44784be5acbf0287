#pragma once
// The download job's yt-dlp command line.

#include <string>
#include <vector>

#include "wire/records.hpp"

namespace orvel {

// What yt-dlp names the files it writes, within 255 bytes each. yt-dlp widens
// the reserved characters of a title (":" becomes a three-byte "："), and a byte limit on
// a field counts before that, so the title is taken from a copy that is already made fit
// for file names (kFileTitleArgs). Main file: 200 bytes of title leave 55 for what yt-dlp
// adds, ".f<format>.<ext>.part-Frag<n>", ".<lang>.srt" or ".temp.mp4". Chapter file: at
// most 80 + " - 001 " + 3 x 45 (a section title is widened after its cut) + " [" + 24 +
// "]" + ".webm" = 254 bytes. yt-dlp's fitting keeps leading points, which would hide the
// file: the copy starts after them (and after white space between them). It keeps the C1
// control characters too (U+0080 to U+009F; those below U+0020 it removes), and the
// characters that steer the direction of display, with which a name can show an extension
// it does not have (the embeddings and overrides U+202A to U+202E, the isolates U+2066 to
// U+2069, and the marks U+200E, U+200F and U+061C, which a file manager that takes a
// name's direction from its first strong character lets reorder the name): each becomes
// "_" in the copy, as it does in the shorts' clip names.
inline constexpr const char* kFileTitleArgs[] = {"--parse-metadata",
                                                 "%(title)S:^(?:\\.+\\s*)*(?P<filename_title>.*)",
                                                 "--replace-in-metadata",
                                                 "filename_title",
                                                 "[\\x80-\\x9f\\u061c\\u200e\\u200f\\u202a-\\u202e\\u2066-\\u2069]",
                                                 "_"};
inline constexpr const char* kMainFileTemplate = "%(filename_title).200B.%(ext)s";
inline constexpr const char* kChapterFileTemplate =
    "%(filename_title).80B - %(section_number)03d %(section_title).45B [%(id).24B].%(ext)s";

struct DownloadPaths {
    std::string final_path_file;   // --print-to-file target, relative to the output subfolder
    std::string ffmpeg_dir;        // --ffmpeg-location
    std::string output_template;   // -o
    std::string chapter_template;  // -o chapter:
    // --print-to-file target of the file each of yt-dlp's conversions starts from, relative
    // to the output subfolder like final_path_file; none when empty.
    std::string source_path_file = {};
};

// The paths of a run. The templates are relative: yt-dlp runs in the job's own folder, so
// that no character of the user's folder passes through its template language or its
// file-name sanitizing, which --windows-filenames applies to a whole path.
DownloadPaths download_paths(std::string final_path_file, std::string ffmpeg_dir);

// Every argument after the program name, ending with "--" and the URL.
std::vector<std::string> download_args(const DownloadOptions& opts, const DownloadPaths& paths);

}  // namespace orvel
