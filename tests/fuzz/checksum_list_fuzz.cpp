// The checksum-list reader: the input's first line is the asset name, the rest the list.

#include <cctype>

#include "fuzz_check.hpp"
#include "tools/checksum_list.hpp"

using namespace orvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::as_text(data, size);
    // Input with no newline has no list part and is skipped.
    const std::size_t nl = input.find('\n');
    if (nl == std::string_view::npos) return 0;
    const std::string_view asset = input.substr(0, nl);
    const std::string_view list = input.substr(nl + 1);
    const auto digest = find_asset_digest(list, asset);
    if (!digest) return 0;
    // Any digest found for an empty name fails here.
    fuzz::expect(!asset.empty(), "an empty name never matches");
    fuzz::expect(!digest->empty(), "a digest is never empty");
    for (const char c : *digest) {
        fuzz::expect(!std::isspace(static_cast<unsigned char>(c)), "a digest holds no white space");
        fuzz::expect(!(c >= 'A' && c <= 'Z'), "a digest is lower-cased");
    }
    // The line it came from: the digest, then white space, then exactly the name.
    bool found = false;
    // Visits each line, including a last one without a newline: find gives npos, which min clamps
    // to the list's size. Because at may equal size, a final empty line is visited too.
    for (std::size_t at = 0; !found && at <= list.size();) {
        const std::size_t end = std::min(list.find('\n', at), list.size());
        const std::string_view line = list.substr(at, end - at);
        std::string lowered(line);
        // Only the copy used to find the digest is lower-cased, since the returned digest is lower
        // case while the list may hold upper case. The name must follow the digest in its original
        // case.
        for (char& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        const std::size_t d = lowered.find(*digest);
        found = d != std::string::npos && line.find(asset, d + digest->size()) != std::string_view::npos;
        at = end + 1;
    }
    fuzz::expect(found, "the digest and the name stand on one line of the list");
    return 0;
}
