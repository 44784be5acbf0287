#pragma once
// One format of a site's description for yt-dlp's --load-info-json: a video without sound or
// a sound without video, served from `url`, so that yt-dlp downloads two and merges them.

#include <nlohmann/json.hpp>
#include <string>

namespace orvel::testing {

inline nlohmann::json described_format(const std::string& id, const std::string& url, const std::string& ext,
                                       int width = 0, int height = 0) {
    const bool video = height > 0;
    nlohmann::json f = {{"format_id", id}, {"url", url}, {"ext", ext}, {"protocol", "http"}};
    f["vcodec"] = video ? "avc1.64001f" : "none";
    f["acodec"] = video ? "none" : "mp4a.40.2";
    if (video) f.update({{"width", width}, {"height", height}});
    return f;
}

}  // namespace orvel::testing
