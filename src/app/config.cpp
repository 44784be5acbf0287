#include "app/config.hpp"

#include "config_data.hpp"  // generated from config/*.json

namespace orvel::config {

const Identity& identity() { return generated::kIdentity; }
const WindowConfig& main_window() { return generated::kMainWindow; }
std::span<const std::string_view> icon_files() { return generated::kIcons; }
std::string_view dev_url() { return generated::kDevUrl; }
Result<SemVer> app_version() { return parse_semver(generated::kIdentity.version); }

}  // namespace orvel::config

namespace orvel {

Settings builtin_settings(Os os) {
    namespace g = config::generated;
    Settings s;
    s.maker_base_url = g::kMakerBaseUrl;
    s.yt_dlp_download_base = g::kYtDlpDownloadBase;
    s.yt_dlp_release_api_url = g::kYtDlpReleaseApiUrl;
    const auto& profile = os == Os::macos ? g::kMacos : g::kLinux;
    s.yt_dlp_asset = profile.yt_dlp_asset;
    for (const auto& row : profile.archives) {
        if (row.tool.empty()) continue;
        s.tool_archives.push_back({std::string(row.tool), std::string(row.url), std::string(row.sha256),
                                   std::string(row.program_sha256)});
    }
    return s;
}

}  // namespace orvel
