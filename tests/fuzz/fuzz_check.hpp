#pragma once
// What the fuzz targets share: a failed expectation aborts, so that libFuzzer keeps the
// input that broke it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orvel::fuzz {

inline void expect(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz expectation failed: %s\n", what);
    std::abort();
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The parsed value of text this program wrote, which must be JSON.
inline nlohmann::json written_json(std::string_view text) {
    auto v = nlohmann::json::parse(text, nullptr, false);
    expect(!v.is_discarded(), "written text is JSON");
    return v;
}

}  // namespace orvel::fuzz
