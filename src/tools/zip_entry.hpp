#pragma once
// Takes one program out of a ZIP archive held in memory.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvel {

// The first entry, in the archive's order, named exactly `name` or ending in "/" + `name`;
// its whole content, decompressed. Nothing touches the disk.
Result<std::string> extract_zip_entry(std::string_view archive, std::string_view name);

}  // namespace orvel
