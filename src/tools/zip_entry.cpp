#include "tools/zip_entry.hpp"

#include <zip.h>

#include <cerrno>
#include <memory>

#include "base/text.hpp"

namespace orvel {
namespace {

std::string zip_message(zip_error_t* e) { return zip_error_strerror(e); }

struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

bool entry_matches(std::string_view entry, std::string_view name) {
    if (entry == name) return true;
    return entry.size() > name.size() && entry.substr(entry.size() - name.size()) == name &&
           entry[entry.size() - name.size() - 1] == '/';
}

std::string too_large_text(std::string_view name, std::size_t max_bytes) {
    return "zip의 " + std::string(name) + " 항목이 허용 크기(" + text::size_text(max_bytes) + ")보다 큼";
}

}  // namespace

Result<std::string> extract_zip_entry(std::string_view archive, std::string_view name, std::size_t max_bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The source does not own the bytes; the archive is discarded before they go.
    zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    if (!src) {
        std::string m = zip_message(&error);
        zip_error_fini(&error);
        return err(std::move(m));
    }
    std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open_from_source(src, ZIP_RDONLY, &error));
    if (!zip) {
        zip_source_free(src);
        std::string m = zip_message(&error);
        zip_error_fini(&error);
        return err(std::move(m));
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    zip_int64_t found = -1;
    for (zip_int64_t i = 0; i < count && found < 0; ++i) {
        const char* entry = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (entry && entry_matches(entry, name)) found = i;
    }
    if (found < 0) return err("zip에서 " + std::string(name) + " 를 찾을 수 없음");

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(found), 0, &st) != 0)
        return err(zip_error_strerror(zip_get_error(zip.get())));
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(found), 0));
    if (!file) return err(zip_error_strerror(zip_get_error(zip.get())));

    // The declared size is the archive's word only: it is checked before it is trusted,
    // and the content is held to the limit as it is read.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > max_bytes) return err(too_large_text(name, max_bytes));
    std::string out;
    if (st.valid & ZIP_STAT_SIZE) out.reserve(static_cast<std::size_t>(st.size));
    char buf[1 << 16];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buf, sizeof buf);
        if (n == 0) break;
        // A damaged stream (bad data, CRC mismatch) shows up here; libzip keeps its own
        // text for it, which says more than errno would.
        if (n < 0) return err(zip_error_strerror(zip_file_get_error(file.get())));
        if (static_cast<std::size_t>(n) > max_bytes - out.size()) return err(too_large_text(name, max_bytes));
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace orvel
