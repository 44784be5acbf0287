#pragma once
// Reading JSON text that comes from outside the process: web servers, the tools' output,
// the page's messages, the runner's input. nlohmann's values are copied, compared and
// printed by recursion, one stack frame per level, so a text of a hundred thousand nested
// arrays parses and then ends the process at its first copy. Such a text is refused here,
// as malformed JSON is.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/result.hpp"

namespace orvel {

// Far deeper than any document this program reads, far shallower than a thread's stack.
inline constexpr std::size_t kJsonDepthLimit = 256;

// True when arrays and objects nest more than `limit` levels deep; brackets inside strings
// do not count. On a malformed text the answer holds for the part a parser would read.
bool nests_deeper_than(std::string_view text, std::size_t limit);

// The value, or the parser's message; a text nested deeper than kJsonDepthLimit gives a
// message of its own.
Result<nlohmann::json> parse_bounded_json(std::string_view text);

}  // namespace orvel
