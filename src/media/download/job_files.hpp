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
#include "media/download/kept_files.hpp"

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

// `finals` and the finished files beside them that are the run's too: what yt-dlp's
// post-processing put into `output_dir` (subtitles, chapters), which is every file there
// but those `kept` for a retry that are still as they were kept. yt-dlp takes a kept
// download as done but makes every other file anew (by default it overwrites whatever is
// no video: it fetches the subtitles again, and it writes the chapters again), so a kept
// file still as it was that the run did not report is an earlier run's: a download and
// subtitles of a title the site has since changed. Those, links and anything but regular
// files are removed, so that an earlier run's file is neither delivered nor a clash. A
// companion whose extension is not plain fails the job.
Result<std::vector<JobFile>> with_companions(const std::filesystem::path& output_dir, std::vector<JobFile> finals,
                                             const KeptFiles& kept);

// Nothing when the extension is letters and digits only (or the name has none), else why not.
Status check_extension(const std::filesystem::path& file);

}  // namespace orvel
