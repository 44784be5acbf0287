#pragma once
// A PCRE2 pattern compiled once in UTF and UCP mode, so that \d, \w and \s are the
// Unicode classes, and searched unanchored (leftmost match).

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace orvel {

struct RegexMatch {
    static constexpr std::size_t kMaxGroups = 16;
    std::array<std::string_view, kMaxGroups> groups{};  // [0] is the whole match
    std::size_t count = 0;
    std::string_view operator[](std::size_t i) const { return groups[i]; }
};

class Regex {
public:
    // For the program's own fixed patterns: a pattern that does not compile is a bug,
    // reported on standard error before the process aborts.
    explicit Regex(std::string_view pattern);

    // The leftmost match in `subject`; nothing when there is none or the subject is not
    // valid UTF-8. Group views point into `subject`; a group that did not take part is empty.
    std::optional<RegexMatch> search(std::string_view subject) const;

private:
    struct Code;
    std::shared_ptr<const Code> code_;
};

}  // namespace orvel
