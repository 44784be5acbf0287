/*
 * Reads and writes the kept-files record, a text file in the job folder's root, and checks files
 * against it. The record gives each kept file's inode, size, modification time and hex-coded name.
 * write_kept_files takes each file's identity through lstat and puts the new record in place by
 * rename. read_kept_files parses the record line by line and passes over any line that is not
 * whole. KeptFiles::holds takes a file's identity now and looks for an equal entry among those
 * recorded.
 */
#include "media/download/kept_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "base/file_io.hpp"
#include "base/fresh_file.hpp"
#include "base/system_calls.hpp"
#include "base/text.hpp"
#include "media/download/final_path_file.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;

// A line a file; a name may hold any byte but "/" and NUL, so it is written in hex.
constexpr std::string_view kHeader = "orvel-kept 1";

// Reads lowercase hex, two digits to a byte: "6162" gives "ab". Empty input, an odd digit count,
// an uppercase or other digit, or a decoded "/" or NUL all yield nothing.
std::optional<std::string> unhex(std::string_view digits) {
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int hi = value(digits[i]), lo = value(digits[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    if (out.find('/') != std::string::npos || out.find('\0') != std::string::npos) return std::nullopt;
    return out;
}

// Only a regular file has an identity here; a link or a missing file gives nothing, so it can be
// neither recorded nor held. The name is the bare file name, without its folder.
std::optional<KeptFiles::File> identity_of(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return KeptFiles::File{file.filename().native(), st.st_ino, st.st_size, modified_time(st).count()};
}

// The words of a line, split at single blanks.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    // The loop continues while start <= size, so a trailing blank still yields a final empty word:
    // "a b " gives "a", "b" and "". Two blanks in a row also give an empty word, and an empty line
    // gives one empty word.
    for (std::size_t start = 0; start <= line.size();) {
        std::size_t blank = line.find(' ', start);
        if (blank == std::string_view::npos) blank = line.size();
        words.push_back(line.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

template <class Number>
std::optional<Number> number(std::string_view word) {
    Number n{};
    // from_chars must use up the whole word, so "12x" and "" are refused, as is any value out of
    // the type's range.
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return n;
}

// One line of the record into `record`; a line that is not whole is passed over.
void read_line(std::string_view line, KeptFiles& record) {
    const auto words = words_of(line);
    // A whole line is "f", the inode, the size, the modification nanoseconds and the hex name: "f
    // 42 1000 5 6162" records "ab". Any other word count, such as one with an extra blank, passes
    // the line over.
    if (words.size() != 5 || words[0] != "f") return;
    const auto ino = number<ino_t>(words[1]);
    const auto size = number<off_t>(words[2]);
    const auto modified = number<std::int64_t>(words[3]);
    auto name = unhex(words[4]);
    if (ino && size && modified && name) record.files.push_back({std::move(*name), *ino, *size, *modified});
}

}  // namespace

// File's defaulted == compares name, inode, size and modification time, so a renamed or rewritten
// file no longer matches.
bool KeptFiles::holds(const fs::path& file) const {
    const auto now = identity_of(file);
    return now && std::find(files.begin(), files.end(), *now) != files.end();
}

fs::path kept_files_record(const fs::path& job) { return job / "orvelydl-kept.txt"; }

KeptFiles read_kept_files(const fs::path& job) {
    KeptFiles record;
    const auto content = read_bookkeeping_file(kept_files_record(job));
    // Without the exact header line the whole record is ignored, and holds then answers false for
    // every file.
    if (!content || !std::string_view(*content).starts_with(std::string(kHeader) + "\n")) return record;
    const std::string_view text(*content);
    // Parsing starts just past the header's line feed.
    for (std::size_t start = kHeader.size() + 1; start < text.size();) {
        std::size_t nl = text.find('\n', start);
        // A last line without its line feed was cut off as it was written.
        if (nl == std::string_view::npos) break;
        read_line(text.substr(start, nl - start), record);
        start = nl + 1;
    }
    return record;
}

void write_kept_files(const fs::path& job, const std::vector<fs::path>& files) {
    const fs::path record = kept_files_record(job);
    std::string content = std::string(kHeader) + "\n";
    for (const auto& file : files) {
        const auto kept = identity_of(file);
        // A file that is gone, or is no longer a regular file, is left out of the record without
        // failing the write.
        if (!kept) continue;
        content += "f " + std::to_string(kept->ino) + " " + std::to_string(kept->size) + " " +
                   std::to_string(kept->modified_ns) + " " + text::hex_digits(kept->name) + "\n";
    }
    // Put in place whole, so that a run killed meanwhile leaves the earlier record or none.
    const fs::path fresh = job / "orvelydl-kept.new";
    // A leftover ".new" file from a killed run is cleared before the fresh write.
    remove_quietly(fresh);
    // rename replaces any earlier record in one step. If either the write or the rename fails, the
    // earlier record is removed as well, so no record is left.
    if (!write_new_file(fresh, content, 0600) || ::rename(fresh.c_str(), record.c_str()) != 0) {
        remove_quietly(fresh);
        remove_quietly(record);
    }
}

}  // namespace orvel
