#pragma once
// yt-dlp takes a while to end after it has moved its last file into place. Each file it
// reports meanwhile is asked of ffprobe at once, so that the check before delivery does
// not wait for a second tool to start after the first has ended. An answer is used only
// for a file that is still the one that was asked.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "media/media_check.hpp"

namespace orvel {

class FileWrites;

class EarlyProbes {
public:
    // Watches `fp_file` in `job` (yt-dlp's working folder) for the files it reports in
    // `output_dir` until stop(). Without a way to watch, it asks nothing. When
    // `source_file` is given, each file named there (what a conversion of yt-dlp's starts
    // from, which it deletes once converted) is held by a second name in `job` until stop()
    // and asked of ffprobe too.
    EarlyProbes(std::filesystem::path ffprobe, std::filesystem::path job, std::filesystem::path output_dir,
                std::filesystem::path fp_file, std::filesystem::path source_file = {});
    ~EarlyProbes() { stop(); }
    EarlyProbes(const EarlyProbes&) = delete;
    EarlyProbes& operator=(const EarlyProbes&) = delete;

    // Stops watching; a probe under way is finished first.
    void stop();
    // ffprobe's answer for `file`, when one came while the run went on and the file has not
    // changed since; nothing otherwise.
    std::optional<MediaFacts> facts_for(const std::filesystem::path& file) const;

    struct SourceFacts {
        std::filesystem::path source;  // as yt-dlp named it
        MediaFacts facts;
    };
    // ffprobe's answer for the file `converted` was made from: the held source of the same
    // name but for its extension. Nothing when none was held and asked.
    std::optional<SourceFacts> source_facts(const std::filesystem::path& converted) const;

private:
    struct Identity {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        long long modified_ns = 0;
        // A file rewritten in place with its modification time put back still changes this.
        long long changed_ns = 0;
        bool operator==(const Identity&) const = default;
    };
    struct Answer {
        Identity identity;
        MediaFacts facts;
    };
    static std::optional<Identity> identity_of(const std::filesystem::path& file);
    void watch(FileWrites& writes);
    void probe_reported();
    void hold_sources();

    std::filesystem::path ffprobe_, job_, output_dir_, fp_file_, source_file_;
    int stop_pipe_[2] = {-1, -1};
    mutable std::mutex m_;
    std::map<std::filesystem::path, Answer> answers_;
    std::map<std::filesystem::path, std::optional<MediaFacts>> sources_;  // by the path yt-dlp printed
    std::vector<std::filesystem::path> holds_;
    std::jthread watcher_;
};

}  // namespace orvel
