#pragma once
// Before a job answers "ok", each media file it is to deliver is asked of ffprobe: it
// must hold the streams its kind promises, hold data to its stated end, last longer than
// nothing and no shorter than what was downloaded, and a cut must last about the span
// asked for.

#include <filesystem>
#include <vector>

#include "base/result.hpp"
#include "media/download/early_probe.hpp"
#include "media/download/job_files.hpp"
#include "wire/records.hpp"

namespace orvel {

// Nothing when every file keeps its promise; else a Korean sentence naming the first file
// that does not, what is wrong with it and what to try. Answers that `early` holds for a
// file are taken in place of asking again.
Status check_delivered_media(const std::filesystem::path& ffprobe, const DownloadOptions& opts,
                             const std::vector<JobFile>& files, const EarlyProbes* early = nullptr);

// The check of one downloaded file that a conversion is to start from, which must hold what
// its kind promises as a delivered download would; on success its length, for the
// converted file to be held against.
Result<double> check_conversion_source(const std::filesystem::path& ffprobe, const DownloadOptions& opts,
                                       const JobFile& source, std::size_t reported_count);

}  // namespace orvel
