#pragma once
// Takes one program out of a ZIP archive held in memory.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvel {

// An ffmpeg or ffprobe program is well under 200 MiB; an entry that claims more than this
// is refused before anything is allocated for it.
inline constexpr std::size_t kMaxZipEntryBytes = std::size_t{512} << 20;

// The first entry, in the archive's order, named exactly `name` or ending in "/" + `name`;
// its whole content, decompressed. Nothing touches the disk. An entry whose declared size,
// or whose content while it is read, goes beyond `max_bytes` fails with a message of its
// own.
Result<std::string> extract_zip_entry(std::string_view archive, std::string_view name,
                                      std::size_t max_bytes = kMaxZipEntryBytes);

}  // namespace orvel
