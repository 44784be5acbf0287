#pragma once
// A small tmpfs mounted for one test, to fill a folder up. Mounting needs root: where it
// cannot be done, `reason()` says why and the test skips.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.hpp"

namespace orvel::testing {

class SmallTmpfs {
public:
    explicit SmallTmpfs(const std::string& size) {
        const std::string options = "size=" + size;
        if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
            reason_ = "cannot mount a tmpfs: " + std::string(std::strerror(errno));
            return;
        }
        mounted_ = true;
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    const std::filesystem::path& path() const { return dir_.path(); }

    // Fills the file system up, then gives `keep` bytes back, so that a small write
    // still succeeds and any larger one fails with "No space left on device".
    void fill_leaving(std::uintmax_t keep) const {
        const auto filler = dir_.path() / "filler";
        {
            std::ofstream out(filler, std::ios::binary);
            const std::string block(4096, 'x');
            while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
            }
        }
        const auto size = std::filesystem::file_size(filler);
        std::filesystem::resize_file(filler, size > keep ? size - keep : 0);
    }

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string reason_;
};

}  // namespace orvel::testing
