#include "updates/fetch_announcement.hpp"

#include <chrono>
#include <nlohmann/json.hpp>

#include "base/bounded_json.hpp"
#include "net/http_client.hpp"
#include "updates/maker_documents.hpp"
#include "updates/version_document.hpp"

namespace orvel {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr auto kTimeout = 5s;

std::optional<Announcement> read_announcement(const json& doc) {
    // Values are kept exactly as stored: " " is a valid id.
    std::string id = string_field(doc, "id");
    if (id.empty()) return std::nullopt;
    Announcement a;
    a.id = std::move(id);
    a.title = string_field(doc, "title");
    a.body = string_field(doc, "body");
    a.image_url = string_field(doc, "image_url");
    a.link_url = string_field(doc, "link_url");
    const auto button = doc.find("button_text");
    a.button_text = button != doc.end() && button->is_string() ? button->get<std::string>() : "자세히 보기";
    a.show_from = string_field(doc, "show_from");
    a.show_until = string_field(doc, "show_until");
    a.accent = string_field(doc, "accent");
    return a;
}

}  // namespace

std::optional<Announcement> announcement_from_json(std::string_view body) {
    const auto doc = parse_bounded_json(body);
    if (!doc) return std::nullopt;
    return read_announcement(*doc);
}

Result<std::optional<Announcement>> fetch_announcement(const AppHandle& app) {
    auto client = HttpClient::create(kTimeout);
    if (!client) return std::move(client).take_error();
    const HttpExchange x = client->get(maker_document_url(app.settings, kAnnouncementPath), kDocumentMaxBytes);
    if (!x.ok() || x.status < 200 || x.status > 299) return std::optional<Announcement>();
    return announcement_from_json(x.body);
}

}  // namespace orvel
