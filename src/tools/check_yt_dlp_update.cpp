#include "tools/check_yt_dlp_update.hpp"

#include <nlohmann/json.hpp>

#include "base/bounded_json.hpp"
#include "net/http_client.hpp"
#include "tools/tools_dir.hpp"

namespace orvel {

Result<UpdateStatus> check_yt_dlp_update(const AppHandle& app, std::chrono::milliseconds version_limit) {
    using namespace std::chrono_literals;
    auto program = resolve_binary(app, tool_name("yt-dlp"));
    if (!program) return std::move(program).take_error();
    auto current = yt_dlp_version(*program, version_limit);
    if (!current) return std::move(current).take_error();

    auto client = HttpClient::create(10s);
    if (!client) return std::move(client).take_error();
    HttpExchange x = client->get(app.settings.yt_dlp_release_api_url, kDocumentMaxBytes);
    if (x.stage == HttpExchange::Stage::send_failed) return err("깃허브 API 요청 실패: " + x.error);
    if (!x.ok()) return err("깃허브 응답 파싱 실패: " + x.error);
    auto parsed = parse_bounded_json(x.body);
    if (!parsed) return err("깃허브 응답 파싱 실패: " + parsed.error());
    const nlohmann::json& doc = *parsed;

    UpdateStatus status;
    status.current_version = std::move(*current);
    if (doc.is_object()) {
        const auto tag = doc.find("tag_name");
        if (tag != doc.end() && tag->is_string()) status.latest_version = tag->get<std::string>();
    }
    // Any difference counts: the tag is not ordered against the installed version.
    status.update_available = !status.current_version.empty() && !status.latest_version.empty() &&
                              status.current_version != status.latest_version;
    return status;
}

}  // namespace orvel
