// What a download job reads from outside before it delivers anything: yt-dlp's report of
// the files it finished, the caller's cut, and the names a site shaped.

#include <set>
#include <string>

#include "base/text.hpp"
#include "fuzz_check.hpp"
#include "media/download/final_path_file.hpp"
#include "media/download/section_check.hpp"

using namespace orvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Inputs over 65536 bytes are ignored, which bounds the work done for each input.
    if (size > 65536) return 0;
    const std::string_view input = fuzz::as_text(data, size);

    std::set<std::string> seen;
    // The raw input is read as yt-dlp's report of finished files. Each path must be non-empty, on
    // one line and trimmed; each codec must have no tab; and no path may appear twice.
    for (const auto& r : reported_files_in(input)) {
        fuzz::expect(!r.path.empty(), "a reported path is not empty");
        fuzz::expect(r.path.find('\n') == std::string::npos, "a reported path is one line");
        fuzz::expect(text::trim(r.path) == r.path, "a reported path is trimmed");
        fuzz::expect(r.acodec.find('\t') == std::string::npos, "the codec ends at the first tab");
        fuzz::expect(seen.insert(r.path).second, "each file is taken once");
    }

    DownloadOptions opts;
    // The first line is used as the cut, and the input's size as the duration, so the check sees
    // many durations. With no newline, npos makes substr take the whole input.
    opts.download_section = std::string(input.substr(0, input.find('\n')));
    opts.duration_seconds = size;
    if (const auto checked = check_download_section(opts); !checked) {
        fuzz::expect(!checked.error().empty(), "a refusal says why");
        fuzz::expect(checked.error().find('\0') == std::string::npos, "no NUL reaches the page");
    }

    // Only valid UTF-8 reaches the renaming. Its result must still decode, code point by code
    // point, with no control or direction character left.
    if (text::is_valid_utf8(input)) {
        const std::string name = text::replace_control_and_direction(input);
        fuzz::expect(text::is_valid_utf8(name), "a name stays text");
        for (std::size_t pos = 0; pos < name.size();) {
            // The loop has no increment of its own; it relies on decode_utf8 moving pos past each
            // code point it reads.
            const auto cp = text::decode_utf8(name, pos);
            fuzz::expect(cp && !text::is_control_or_direction(*cp), "no control or direction character is left");
        }
    }
    return 0;
}
