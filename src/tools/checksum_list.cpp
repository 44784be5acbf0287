#include "tools/checksum_list.hpp"

#include <vector>

#include "app/settings.hpp"
#include "base/text.hpp"
#include "net/http_client.hpp"

namespace orvel {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<std::string_view> pieces(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !is_space(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

}  // namespace

std::optional<std::string> find_asset_digest(std::string_view list, std::string_view asset) {
    while (!list.empty()) {
        const std::size_t nl = list.find('\n');
        std::string_view line = list.substr(0, nl);
        list = nl == std::string_view::npos ? std::string_view{} : list.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto p = pieces(line);
        if (p.size() == 2 && p[1] == asset) return text::ascii_lower(p[0]);
    }
    return std::nullopt;
}

Result<std::string> fetch_yt_dlp_digest(HttpClient& client, const Settings& settings,
                                        std::string_view missing_entry_text) {
    HttpExchange sums = client.get(settings.yt_dlp_download_base + std::string(kChecksumListName), kDocumentMaxBytes);
    if (sums.stage == HttpExchange::Stage::send_failed) return err("체크섬 다운로드 실패: " + sums.error);
    if (!sums.ok()) return err(sums.error);
    auto digest = find_asset_digest(sums.body, settings.yt_dlp_asset);
    if (!digest) return err(std::string(missing_entry_text));
    return std::move(*digest);
}

}  // namespace orvel
