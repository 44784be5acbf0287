#include "tools/check_binaries_ready.hpp"

#include "base/file_io.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {

Result<bool> check_binaries_ready(const AppHandle& app) {
    auto dir = binaries_dir(app);
    if (!dir) return std::move(dir).take_error();
    for (const char* tool : {"yt-dlp", "ffmpeg", "ffprobe"}) {
        if (!entry_exists(*dir / tool_name(tool))) return false;
    }
    return true;
}

}  // namespace orvel
