#pragma once
// Moves a finished download's files from the job's folder into the user's folder, all or
// none: a file of the run never replaces one that was there, and a failure part-way
// (a full disk, say) takes back what it had put there.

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

// A short hidden name in `dir` that no other call, thread or process is given: the file's
// own name may already be as long as a name can be.
std::filesystem::path staging_name(const std::filesystem::path& dir);

// The files stay in the job's folder whatever happens, until the job removes it.
DeliveryOutcome deliver_files(const std::vector<Delivery>& files, const std::filesystem::path& dir);

}  // namespace orvel
