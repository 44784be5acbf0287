#pragma once
// Hosts and tool sources. Built-in values come from config/settings.json; the headless
// runner and the end-to-end build may replace them key by key with a JSON object.

#include <string>
#include <string_view>
#include <vector>

#include "base/os_profile.hpp"
#include "base/result.hpp"

namespace orvel {

// Stands in for a digest that scripts/pin-tools has not yet computed. A row carrying it
// is refused by the installation before anything is downloaded.
inline constexpr std::string_view kUnpinnedDigest = "unpinned";

struct ToolArchive {
    std::string tool;            // "ffmpeg" or "ffprobe"
    std::string url;             // the ZIP archive
    std::string sha256;          // of the archive file, 64 lower-case hex digits, or unpinned
    std::string program_sha256;  // of the program inside it, likewise

    bool pinned() const { return sha256 != kUnpinnedDigest && program_sha256 != kUnpinnedDigest; }
};

struct Settings {
    std::string maker_base_url;          // https, ends in "/"
    std::string yt_dlp_download_base;    // latest-release download folder, ends in "/"
    std::string yt_dlp_release_api_url;  // latest-release document with `tag_name`
    std::string yt_dlp_asset;            // release asset name of the program
    std::vector<ToolArchive> tool_archives;  // in installation order
};

// The built-in settings of one OS profile.
Settings builtin_settings(Os os);

// Replaces the keys present in `json_object_text`; an unknown key, a value of the wrong
// type or a value that breaks a rule (see validate_settings) is an error.
Result<Settings> apply_settings_overrides(Settings base, std::string_view json_object_text);

// The rules every settings value must meet; the build checks the built-in ones too.
Status validate_settings(const Settings& s);

}  // namespace orvel
