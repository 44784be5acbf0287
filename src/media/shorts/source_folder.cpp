#include "media/shorts/source_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/file_io.hpp"
#include "media/delivery/save_folder.hpp"
#include "media/folder_message.hpp"
#include "media/shorts/shorts_source.hpp"

namespace orvel {

namespace fs = std::filesystem;

Result<WorkFolder> make_source_folder(const fs::path& temp_dir) {
    auto folder = WorkFolder::make_fresh(temp_dir, kSourceFolderPrefix, WorkFolder::AtEnd::remove);
    if (!folder) return folder;
    if (auto writable = check_takes_new_file(folder->path(), FolderRole::temp, temp_dir); !writable) {
        return std::move(writable).take_error();
    }
    return folder;
}

void sweep_source_leftovers(const fs::path& temp_dir) {
    sweep_work_folders(temp_dir, kSourceFolderPrefix, kSourceFolderGrace);
    // A source file in the temporary folder itself goes when it is this user's and no folder.
    for (const fs::path& entry : folder_entries(temp_dir)) {
        struct stat st {};
        if (!entry.filename().native().starts_with(kSourcePrefix) || ::lstat(entry.c_str(), &st) != 0 ||
            S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
            continue;
        }
        ::unlink(entry.c_str());
    }
}

}  // namespace orvel
