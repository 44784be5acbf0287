#pragma once
// Builds ZIP archives for tests with libzip.

#include <zip.h>

#include <cstdint>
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

// An archive of one stored entry whose headers claim `declared_size` bytes (through a
// ZIP64 extra field, so any 64-bit size) while it holds only `content`.
inline std::string make_zip_claiming(const std::string& name, const std::string& content, std::uint64_t declared_size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char c : content) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    auto le = [](std::string& out, std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string extra;
    le(extra, 0x0001, 2);
    le(extra, 8, 2);
    le(extra, declared_size, 8);
    // The fields both headers share, from "version needed" to the extra field's length.
    auto common = [&](std::string& out) {
        le(out, 45, 2);    // version needed: ZIP64
        le(out, 0, 2);     // flags
        le(out, 0, 2);     // stored
        le(out, 0, 2);     // time
        le(out, 0x21, 2);  // 1980-01-01
        le(out, crc, 4);
        le(out, content.size(), 4);
        le(out, 0xFFFFFFFFu, 4);  // the size is in the extra field
        le(out, name.size(), 2);
        le(out, extra.size(), 2);
    };
    std::string zip;
    le(zip, 0x04034b50, 4);
    common(zip);
    zip += name + extra + content;
    const std::size_t directory_at = zip.size();
    le(zip, 0x02014b50, 4);
    le(zip, 45, 2);  // made by
    common(zip);
    le(zip, 0, 2);  // comment length
    le(zip, 0, 2);  // disk
    le(zip, 0, 2);  // internal attributes
    le(zip, 0, 4);  // external attributes
    le(zip, 0, 4);  // local header offset
    zip += name + extra;
    const std::size_t directory_size = zip.size() - directory_at;
    le(zip, 0x06054b50, 4);
    le(zip, 0, 2);
    le(zip, 0, 2);
    le(zip, 1, 2);
    le(zip, 1, 2);
    le(zip, directory_size, 4);
    le(zip, directory_at, 4);
    le(zip, 0, 2);
    return zip;
}

}  // namespace orvel::testing
