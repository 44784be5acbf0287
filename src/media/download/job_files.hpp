#pragma once
// The files one yt-dlp run made, taken from what it reported and from its output
// subfolder, never from what their names look like: a title or a site's extension can
// imitate any name.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "media/download/final_path_file.hpp"

namespace orvel {

struct JobFile {
    std::filesystem::path path;      // in the job's output subfolder
    std::string acodec;              // as yt-dlp reported it; empty for a companion
    bool reported = false;           // a final path, not a companion (subtitles, chapters)
    std::optional<double> duration;  // seconds, as yt-dlp reported the final path's length
};

// The text of a reported file that is no longer there.
inline constexpr std::string_view kReportedFileGone = "받은 파일을 찾을 수 없습니다";

// The reported files, each a plain name directly in `output_dir` naming a regular file
// (not a link) whose extension is plain. `job` is yt-dlp's working folder, against which a
// relative report is read. The first report that is none of these fails, with a Korean
// sentence of what is wrong.
Result<std::vector<JobFile>> reported_outputs(const std::filesystem::path& job, const std::filesystem::path& output_dir,
                                              const std::vector<ReportedFile>& reported);

// The finished files in `output_dir` beside `finals`: what yt-dlp's post-processing put
// there (subtitles, chapters). Links and anything but regular files are left out; a
// companion whose extension is not plain fails the job.
Result<std::vector<JobFile>> with_companions(const std::filesystem::path& output_dir, std::vector<JobFile> finals);

// Nothing when the extension is letters and digits only (or the name has none), else why not.
Status check_extension(const std::filesystem::path& file);

}  // namespace orvel
