#include "wire/records.hpp"

#include <nlohmann/json.hpp>

#include "wire/json_writer.hpp"

namespace orvel::wire {

std::string json_bool(bool b) { return b ? "true" : "false"; }

std::string to_json(const DownloadProgress& r) {
    return ObjectWriter{}
        .number("percent", r.percent)
        .text("speed", r.speed)
        .text("eta", r.eta)
        .text("total_size", r.total_size)
        .text("status", r.status)
        .text("message", r.message)
        .uint("current_part", r.current_part)
        .uint("total_parts", r.total_parts)
        .finish();
}

std::string to_json(const SetupProgress& r) {
    return ObjectWriter{}
        .text("step", r.step)
        .number("percent", r.percent)
        .number("downloaded_mb", r.downloaded_mb)
        .number("total_mb", r.total_mb)
        .text("message", r.message)
        .finish();
}

std::string to_json(const VideoInfo& r) {
    return ObjectWriter{}
        .text("title", r.title)
        .uint("duration", r.duration)
        .text("thumbnail", r.thumbnail)
        .text("uploader", r.uploader)
        .uint("view_count", r.view_count)
        .uint("max_height", r.max_height)
        .number("max_fps", r.max_fps)
        .number("max_abr", r.max_abr)
        .text("max_vcodec", r.max_vcodec)
        .text("max_acodec", r.max_acodec)
        .flag("is_live", r.is_live)
        .uint("chapter_count", r.chapter_count)
        .finish();
}

std::string to_json(const UpdateStatus& r) {
    return ObjectWriter{}
        .text("current_version", r.current_version)
        .text("latest_version", r.latest_version)
        .flag("update_available", r.update_available)
        .finish();
}

std::string to_json(const AppUpdateStatus& r) {
    return ObjectWriter{}
        .text("current_version", r.current_version)
        .text("latest_version", r.latest_version)
        .flag("update_available", r.update_available)
        .text("release_notes_url", r.release_notes_url)
        .finish();
}

std::string to_json(const Announcement& r) {
    return ObjectWriter{}
        .text("id", r.id)
        .text("title", r.title)
        .text("body", r.body)
        .text("image_url", r.image_url)
        .text("link_url", r.link_url)
        .text("button_text", r.button_text)
        .text("show_from", r.show_from)
        .text("show_until", r.show_until)
        .text("accent", r.accent)
        .finish();
}

std::string to_json(const std::optional<Announcement>& r) { return r ? to_json(*r) : "null"; }

}  // namespace orvel::wire
