#include "media/download/early_probe.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/system_calls.hpp"
#include "media/download/job_files.hpp"

namespace orvel {

namespace fs = std::filesystem;

EarlyProbes::EarlyProbes(fs::path ffprobe, fs::path job, fs::path output_dir, fs::path fp_file, fs::path source_file)
    : ffprobe_(std::move(ffprobe)),
      job_(std::move(job)),
      output_dir_(std::move(output_dir)),
      fp_file_(std::move(fp_file)),
      source_file_(std::move(source_file)) {
    // yt-dlp opens the file, appends one path and closes it again for every file.
    std::vector<fs::path> watched{fp_file_};
    if (!source_file_.empty()) watched.push_back(source_file_);
    auto writes = FileWrites::watch(std::move(watched));
    if (!writes || cloexec_pipe(stop_pipe_) != 0) return;
    watcher_ = std::jthread([this, writes = std::move(*writes)]() mutable { watch(writes); });
}

void EarlyProbes::stop() {
    if (stop_pipe_[1] < 0) return;
    const char byte = 0;
    while (::write(stop_pipe_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    if (watcher_.joinable()) watcher_.join();
    ::close(stop_pipe_[0]);
    ::close(stop_pipe_[1]);
    stop_pipe_[0] = stop_pipe_[1] = -1;
    // The answers are kept; a held source would keep a deleted download's room taken.
    for (const auto& hold : holds_) ::unlink(hold.c_str());
}

void EarlyProbes::watch(FileWrites& writes) {
    while (const std::uint32_t written = writes.next(stop_pipe_[0])) {
        // First: the conversion that follows the line deletes the source once done.
        if ((written & 2) != 0) hold_sources();
        if ((written & 1) != 0) probe_reported();
    }
}

void EarlyProbes::probe_reported() {
    // The same test of what was reported as after the run; a report that fails it is left
    // for that test to name.
    auto files = reported_outputs(job_, output_dir_, read_reported_files(fp_file_));
    if (!files) return;
    for (const auto& file : *files) {
        {
            std::lock_guard hold(m_);
            if (answers_.contains(file.path)) continue;
        }
        const auto before = identity_of(file.path);
        if (!before) continue;
        auto facts = probe_media(ffprobe_, file.path);
        if (!facts || identity_of(file.path) != before) continue;
        std::lock_guard hold(m_);
        answers_[file.path] = {*before, *facts};
    }
}

void EarlyProbes::hold_sources() {
    for (const auto& line : read_reported_files(source_file_)) {
        const fs::path source = fs::path(line.path).is_absolute() ? fs::path(line.path) : job_ / line.path;
        if (sources_.contains(source)) continue;
        // In the job's root, where no output of yt-dlp's is ever named.
        const fs::path hold = job_ / ("orvelydl-src-" + std::to_string(holds_.size() + 1));
        ::unlink(hold.c_str());
        if (::link(source.c_str(), hold.c_str()) != 0) continue;
        holds_.push_back(hold);
        auto facts = probe_media(ffprobe_, hold);
        std::lock_guard lock(m_);
        sources_[source] = facts ? std::optional(*facts) : std::nullopt;
    }
}

std::optional<EarlyProbes::SourceFacts> EarlyProbes::source_facts(const fs::path& converted) const {
    std::lock_guard lock(m_);
    for (const auto& [source, facts] : sources_) {
        if (facts && source.stem() == converted.stem()) return SourceFacts{source, *facts};
    }
    return std::nullopt;
}

std::optional<EarlyProbes::Identity> EarlyProbes::identity_of(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Identity{st.st_dev, st.st_ino, st.st_size, modified_time(st).count(), status_changed_time(st).count()};
}

std::optional<MediaFacts> EarlyProbes::facts_for(const fs::path& file) const {
    std::lock_guard hold(m_);
    const auto it = answers_.find(file);
    if (it == answers_.end() || identity_of(file) != it->second.identity) return std::nullopt;
    return it->second.facts;
}

}  // namespace orvel
