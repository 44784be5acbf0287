#pragma once
// The records that cross the page boundary, and their JSON forms. Every record is written
// compact, with all its keys, in the order below.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvel {

struct DownloadOptions {
    std::string url;
    std::string format_id;
    std::string output_dir;
    bool subtitles_enabled = false;
    std::string subtitle_langs;
    bool subtitle_auto = false;
    bool subtitle_embed = false;
    bool sponsorblock = false;
    std::string rate_limit;
    std::string cookies_browser;
    bool split_chapters = false;
    std::string download_section;
    bool live_from_start = false;
    std::uint32_t gif_fps = 0;
    std::uint32_t gif_width = 0;
    std::uint64_t duration_seconds = 0;
};

struct ShortsOptions {
    std::string url;
    std::string output_dir;
    std::uint32_t shorts_count = 0;
    std::uint32_t clip_duration = 0;
    std::string crop_mode;
    std::string cookies_browser;
};

struct DownloadProgress {
    double percent = 0;
    std::string speed;
    std::string eta;
    std::string total_size;
    std::string status;
    std::string message;
    std::uint32_t current_part = 0;
    std::uint32_t total_parts = 0;
};

struct SetupProgress {
    std::string step;
    double percent = 0;
    double downloaded_mb = 0;
    double total_mb = 0;
    std::string message;
};

struct VideoInfo {
    std::string title;
    std::uint64_t duration = 0;
    std::string thumbnail;
    std::string uploader;
    std::uint64_t view_count = 0;
    std::uint64_t max_height = 0;
    double max_fps = 0;
    double max_abr = 0;
    std::string max_vcodec;
    std::string max_acodec;
    bool is_live = false;
    std::uint64_t chapter_count = 0;
};

struct UpdateStatus {
    std::string current_version;
    std::string latest_version;
    bool update_available = false;
};

struct AppUpdateStatus {
    std::string current_version;
    std::string latest_version;
    bool update_available = false;
    std::string release_notes_url;
};

struct Announcement {
    std::string id, title, body, image_url, link_url, button_text, show_from, show_until, accent;
};

namespace wire {

std::string to_json(const DownloadProgress& r);
std::string to_json(const SetupProgress& r);
std::string to_json(const VideoInfo& r);
std::string to_json(const UpdateStatus& r);
std::string to_json(const AppUpdateStatus& r);
std::string to_json(const Announcement& r);
std::string to_json(const std::optional<Announcement>& r);  // null when absent
std::string json_string(std::string_view s);                // a JSON string literal
std::string json_bool(bool b);
std::string json_number(double v);                          // shortest round trip; null if not finite

}  // namespace wire
}  // namespace orvel
