#include "app/settings.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/bounded_json.hpp"
#include "base/text.hpp"

namespace orvel {
namespace {

using nlohmann::json;

bool is_web_address(std::string_view url) {
    for (std::string_view scheme : {"https://", "http://"}) {
        if (text::starts_with(url, scheme)) {
            const auto host = url.substr(scheme.size());
            return !host.empty() && host[0] != '/' && url.find_first_of(" \t\r\n") == std::string_view::npos;
        }
    }
    return false;
}

bool is_lower_hex_digest(std::string_view s) {
    return s.size() == 64 &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A real digest, or the unpinned marker. An all-zero digest is a placeholder that would
// pass as a digest and only fail after a whole download, so it is refused.
bool is_digest_or_unpinned(std::string_view s) {
    if (s == kUnpinnedDigest) return true;
    return is_lower_hex_digest(s) && s.find_first_not_of('0') != std::string_view::npos;
}

Result<std::string> string_value(const json& v, std::string_view key) {
    if (!v.is_string()) return err("settings: `" + std::string(key) + "` must be a string");
    return v.get<std::string>();
}

Result<std::vector<ToolArchive>> archives_value(const json& v) {
    if (!v.is_array()) return err("settings: `tool_archives` must be an array");
    std::vector<ToolArchive> rows;
    for (const auto& row : v) {
        if (!row.is_object()) return err("settings: each `tool_archives` row must be an object");
        ToolArchive a;
        for (auto [key, field] : {std::pair{"tool", &a.tool}, std::pair{"url", &a.url},
                                  std::pair{"sha256", &a.sha256}, std::pair{"program_sha256", &a.program_sha256}}) {
            const auto it = row.find(key);
            if (it == row.end()) return err(std::string("settings: a `tool_archives` row lacks `") + key + "`");
            auto s = string_value(*it, key);
            if (!s) return std::move(s).take_error();
            *field = std::move(*s);
        }
        rows.push_back(std::move(a));
    }
    return rows;
}

}  // namespace

Status validate_settings(const Settings& s) {
    auto bad = [](std::string_view key, std::string_view why) {
        return err("settings: `" + std::string(key) + "` " + std::string(why));
    };
    if (!is_web_address(s.maker_base_url) || s.maker_base_url.back() != '/')
        return bad("maker_base_url", "must be an http(s) address ending in \"/\"");
    if (!is_web_address(s.yt_dlp_download_base) || s.yt_dlp_download_base.back() != '/')
        return bad("yt_dlp_download_base", "must be an http(s) address ending in \"/\"");
    if (!is_web_address(s.yt_dlp_release_api_url)) return bad("yt_dlp_release_api_url", "must be an http(s) address");
    if (s.yt_dlp_asset.empty() || s.yt_dlp_asset.find('/') != std::string::npos)
        return bad("yt_dlp_asset", "must be a plain file name");
    for (const auto& a : s.tool_archives) {
        if (a.tool != "ffmpeg" && a.tool != "ffprobe") return bad("tool_archives", "names a tool other than ffmpeg or ffprobe");
        if (!is_web_address(a.url)) return bad("tool_archives", "holds a url that is not an http(s) address");
        if (!is_digest_or_unpinned(a.sha256) || !is_digest_or_unpinned(a.program_sha256))
            return bad("tool_archives",
                       "holds a digest that is neither 64 lower-case hexadecimal digits (not all zero) nor \"" +
                           std::string(kUnpinnedDigest) + "\"");
    }
    return {};
}

Result<Settings> apply_settings_overrides(Settings s, std::string_view json_object_text) {
    const auto parsed = parse_bounded_json(json_object_text);
    if (!parsed || !parsed->is_object()) return err("settings: not a JSON object");
    const json& doc = *parsed;
    for (const auto& [key, value] : doc.items()) {
        if (key == "tool_archives") {
            auto rows = archives_value(value);
            if (!rows) return std::move(rows).take_error();
            s.tool_archives = std::move(*rows);
            continue;
        }
        std::string* field = key == "maker_base_url"           ? &s.maker_base_url
                             : key == "yt_dlp_download_base"   ? &s.yt_dlp_download_base
                             : key == "yt_dlp_release_api_url" ? &s.yt_dlp_release_api_url
                             : key == "yt_dlp_asset"           ? &s.yt_dlp_asset
                                                               : nullptr;
        if (!field) return err("settings: unknown key `" + key + "`");
        auto v = string_value(value, key);
        if (!v) return std::move(v).take_error();
        *field = std::move(*v);
    }
    if (auto ok = validate_settings(s); !ok) return std::move(ok).take_error();
    return s;
}

}  // namespace orvel
