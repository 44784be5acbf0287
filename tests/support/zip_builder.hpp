#pragma once
// Builds ZIP archives for tests with libzip.

#include <zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"

namespace orvel::testing {

struct ZipEntry {
    std::string name;  // a name ending in "/" is a folder
    std::string content;
};

// The archive's bytes; entries are stored in the order given, deflated.
inline std::string make_zip(const std::vector<ZipEntry>& entries) {
    TempDir dir;
    const auto path = dir / "a.zip";
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) throw std::runtime_error("zip_open failed");
    for (const auto& e : entries) {
        if (!e.name.empty() && e.name.back() == '/') {
            zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        zip_source_t* src = zip_source_buffer(z, e.content.data(), e.content.size(), 0);
        const zip_int64_t i = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (i < 0) throw std::runtime_error("zip_file_add failed");
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
    return read_file(path);
}

}  // namespace orvel::testing
