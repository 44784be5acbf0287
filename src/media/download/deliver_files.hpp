#pragma once
// Moves a finished download's files from the job's folder into the user's folder, all or
// none: a file of the run never replaces one that was there, and a failure part-way
// (a full disk, say) takes back what it had put there.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace orvel {

struct Delivery {
    std::filesystem::path from;  // in the job's folder; keeps its file name
    bool replace = false;        // may take the place of a file of its name
};

struct DeliveryOutcome {
    enum class Fault { none, name_taken, failed };
    Fault fault = Fault::none;
    std::filesystem::path file;  // the taken name in the user's folder
    std::string error;           // the system's message of a failure
};

// How a file is made under a second name; ::link but in tests.
using LinkCall = int (*)(const char* from, const char* to);

// A short hidden name in `dir`, ".orvel-{16 random hex digits}.tmp", that nobody can
// foresee: the file's own name may already be as long as a name can be.
std::filesystem::path staging_name(const std::filesystem::path& dir);

// 0 when `dir` takes a new file (one is made under a staging name and removed), else the
// system's error number.
int folder_takes_files(const std::filesystem::path& dir);

// Removes the staging files in `dir` that a killed run of this user's left: each is held
// with a flock for as long as a delivery needs it, so one that nobody holds and that has
// not changed for a while is nobody's. Failures are ignored.
void remove_stale_staging(const std::filesystem::path& dir,
                          std::chrono::milliseconds unchanged_for = std::chrono::seconds(1));

// The files stay in the job's folder whatever happens, until the job removes it.
DeliveryOutcome deliver_files(const std::vector<Delivery>& files, const std::filesystem::path& dir,
                              LinkCall link = nullptr);

}  // namespace orvel
