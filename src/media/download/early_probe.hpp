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

#include "media/media_check.hpp"

namespace orvel {

class FileWrites;

class EarlyProbes {
public:
    // Watches `fp_file` in `job` (yt-dlp's working folder) for the files it reports in
    // `output_dir` until stop(). Without a way to watch, it asks nothing.
    EarlyProbes(std::filesystem::path ffprobe, std::filesystem::path job, std::filesystem::path output_dir,
                std::filesystem::path fp_file);
    ~EarlyProbes() { stop(); }
    EarlyProbes(const EarlyProbes&) = delete;
    EarlyProbes& operator=(const EarlyProbes&) = delete;

    // Stops watching; a probe under way is finished first.
    void stop();
    // ffprobe's answer for `file`, when one came while the run went on and the file has not
    // changed since; nothing otherwise.
    std::optional<MediaFacts> facts_for(const std::filesystem::path& file) const;

private:
    struct Identity {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        long long modified_ns = 0;
        bool operator==(const Identity&) const = default;
    };
    struct Answer {
        Identity identity;
        MediaFacts facts;
    };
    static std::optional<Identity> identity_of(const std::filesystem::path& file);
    void watch(FileWrites& writes);
    void probe_reported();

    std::filesystem::path ffprobe_, job_, output_dir_, fp_file_;
    int stop_pipe_[2] = {-1, -1};
    mutable std::mutex m_;
    std::map<std::filesystem::path, Answer> answers_;
    std::jthread watcher_;
};

}  // namespace orvel
