#pragma once
// The yt-dlp format selector and extra arguments of each download kind.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel {

struct FormatArgs {
    std::string selector;  // the value of -f
    std::vector<std::string> extra;
};

FormatArgs format_args(std::string_view format_id);

// `--limit-rate`'s value from the page's megabytes-per-second field: the trimmed text,
// with "M" appended unless it already ends in G, K or M.
std::string rate_value(std::string_view rate_limit);

// At least nine bytes, the first nine being "premiere-".
bool is_premiere_format(std::string_view format_id);

}  // namespace orvel
