#pragma once
// Files that are created new, never opened over an existing entry nor through a link: the
// temporary files of the tools folder and the installer image.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "base/result.hpp"

namespace orvel {

// `base` with "." and eight random letters and digits appended: a name no other run uses.
std::filesystem::path fresh_name(const std::filesystem::path& base);

// Creates the file exclusively (an existing entry, a link included, is an error) with
// `mode` before the umask and writes all of `data`. A failed write removes the file.
Status write_new_file(const std::filesystem::path& path, std::string_view data, mode_t mode);

// Creates an empty file exclusively, as write_new_file does.
Status create_new_file(const std::filesystem::path& path, mode_t mode);

// Removes the file when the scope ends, unless keep() was called (after it was moved into
// place).
class RemoveUnlessKept {
public:
    explicit RemoveUnlessKept(std::filesystem::path path) : path_(std::move(path)) {}
    RemoveUnlessKept(const RemoveUnlessKept&) = delete;
    RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
    ~RemoveUnlessKept();
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

}  // namespace orvel
