// The ZIP entry reader on any bytes, with a small limit so that the refusal of an entry
// beyond it is reached as often as the reading of one within it.

#include "fuzz_check.hpp"
#include "tools/zip_entry.hpp"

using namespace orvel;

namespace {

constexpr std::size_t kLimit = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view archive = fuzz::as_text(data, size);
    const auto program = extract_zip_entry(archive, "ffmpeg", kLimit);
    if (!program) {
        fuzz::expect(!program.error().empty(), "a failure says why");
        return 0;
    }
    fuzz::expect(program->size() <= kLimit, "an entry is never larger than the limit");
    // The entry's name stands in the archive's own bytes: its directory names it.
    fuzz::expect(archive.find("ffmpeg") != std::string_view::npos, "the archive names the entry");
    // Reading is repeatable: nothing depends on earlier calls.
    const auto again = extract_zip_entry(archive, "ffmpeg", kLimit);
    fuzz::expect(again.ok() && *again == *program, "the same archive gives the same program");
    // A limit below what it holds refuses it (the archive may claim more than it holds,
    // so a limit of exactly its size need not hold it).
    if (!program->empty()) {
        const auto smaller = extract_zip_entry(archive, "ffmpeg", program->size() - 1);
        fuzz::expect(!smaller.ok() && smaller.error().find("허용 크기") != std::string::npos,
                     "a limit below its size refuses it");
    }
    return 0;
}
