#pragma once
// Moves a finished download's files from the job's folder into the user's folder, all or
// none: a file of the run that may not replace one never does, and a failure part-way (a
// full disk, say) takes back what it had put there and puts back what it had replaced.
// Each delivered file gets the mode a new file of the user's gets in that folder.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

struct Delivery {
    std::filesystem::path from;  // in the job's folder; keeps its file name
    bool replace = false;        // may take the place of a file of its name
    // A file beside the asked ones (subtitles): one of the same bytes already under its
    // name is this file, delivered by an earlier job, and no clash.
    bool same_bytes_are_it = false;
};

struct DeliveryOutcome {
    enum class Fault { none, name_taken, failed };
    Fault fault = Fault::none;
    std::filesystem::path file;  // the taken name in the user's folder
    std::string error;           // the system's message of a failure
    int error_number = 0;        // and its number
    // After a fault, the names in the user's folder that could not be brought back to what
    // they were (the take-back failed too); empty when the folder is as it was.
    std::vector<std::filesystem::path> left;
};

// How a file is made under a second name; ::link but in tests.
using LinkCall = int (*)(const char* from, const char* to);

// A short hidden name in `dir`, ".orvel-{16 random hex digits}.tmp", that nobody can
// foresee: the file's own name may already be as long as a name can be.
std::filesystem::path staging_name(const std::filesystem::path& dir);

// 0 when `dir` takes a new file (one is made under a staging name and removed), else the
// system's error number. `mode`, when given, receives the permission bits that file got.
int folder_takes_files(const std::filesystem::path& dir, mode_t* mode = nullptr);

// Removes the staging files in `dir` that a killed run of this user's left: each is held
// with a flock for as long as a delivery needs it, so one that nobody holds and that has
// not changed for a while is nobody's. Failures are ignored.
void remove_stale_staging(const std::filesystem::path& dir,
                          std::chrono::milliseconds unchanged_for = std::chrono::seconds(1));

// The files stay in the job's folder whatever happens, until the job removes it.
DeliveryOutcome deliver_files(const std::vector<Delivery>& files, const std::filesystem::path& dir,
                              LinkCall link = nullptr);

// The answer of a job whose files (`what`: "받은 파일", "쇼츠 파일") could not all be put into
// `dir`: whether the folder is as it was, or which names in it are not, and why, naming
// the folder where the folder is the cause (full, read-only, closed) and the file else.
std::string delivery_failure_text(std::string_view what, const DeliveryOutcome& outcome,
                                  const std::filesystem::path& dir);

}  // namespace orvel
