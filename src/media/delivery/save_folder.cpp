/*
 * Turns a save-folder text into an absolute folder that exists and has been shown to take a new
 * file, and reports each failure with the folder's sentence, naming the folder as the user gave
 * it.
 */
#include "media/delivery/save_folder.hpp"

#include "base/subprocess.hpp"
#include "media/delivery/deliver_files.hpp"

namespace orvel {

namespace fs = std::filesystem;

Status check_takes_new_file(const fs::path& dir, FolderRole role, const fs::path& shown) {
    if (const int e = folder_takes_files(dir); e != 0) return err(folder_error_text(role, shown, e));
    return {};
}

Result<fs::path> prepare_save_folder(const std::string& output_dir) {
    if (holds_nul(output_dir)) return err(std::string(kNulArgumentText));
    const fs::path given = output_dir.empty() ? fs::path(".") : fs::path(output_dir);
    std::error_code ec;
    const fs::path dir = fs::absolute(given, ec);
    if (ec) return err(folder_error_text(FolderRole::save, given, ec.value()));
    // An existing folder is no error here, and any missing parent folders are made as well.
    fs::create_directories(dir, ec);
    if (ec) return err(folder_error_text(FolderRole::save, given, ec.value()));
    if (auto writable = check_takes_new_file(dir, FolderRole::save, given); !writable) {
        return std::move(writable).take_error();
    }
    return dir;
}

}  // namespace orvel
