#include "updates/version_document.hpp"

#include <chrono>

#include "base/bounded_json.hpp"
#include "base/text.hpp"
#include "net/http_client.hpp"
#include "updates/maker_documents.hpp"

namespace orvel {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr auto kTimeout = 10s;

// The value under `key`, or null when `v` is not an object or lacks it.
json member(const json& v, const char* key) {
    if (!v.is_object()) return nullptr;
    const auto it = v.find(key);
    return it == v.end() ? json(nullptr) : *it;
}

bool non_blank_string(const json& entry, const char* key) {
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() && !text::trim(it->get_ref<const std::string&>()).empty();
}

}  // namespace

std::string string_field(const json& v, const char* key) {
    const json m = member(v, key);
    return m.is_string() ? m.get<std::string>() : std::string();
}

Result<json> fetch_app_version_json(const Settings& settings) {
    auto client = HttpClient::create(kTimeout);
    if (!client) return std::move(client).take_error();
    const std::string url = maker_document_url(settings, kVersionDocumentPath);
    const HttpExchange x = client->get(url, kDocumentMaxBytes);
    if (x.stage == HttpExchange::Stage::send_failed) return err("버전 정보 요청 실패: " + x.error);
    if (is_error_status(x.status)) return err("버전 정보 응답 오류: " + status_error_text(x.status, url));
    if (!x.ok()) return err("버전 정보 파싱 실패: " + x.error);
    auto document = parse_bounded_json(x.body);
    if (!document) return err("버전 정보 파싱 실패: " + document.error());
    return document;
}

json select_version_entry(const json& document, const OsProfile& os) {
    const json platforms = member(document, "platforms");
    const std::string first(os.version_entry_keys[0]);
    const std::string second(os.version_entry_keys[1]);
    const json entry = member(platforms, first.c_str());
    if (entry.is_object() && non_blank_string(entry, "version") && non_blank_string(entry, "download_url") &&
        non_blank_string(entry, "sha256"))
        return entry;
    // The fallback is taken as it stands; callers judge it.
    return member(platforms, second.c_str());
}

Result<EntryVersion> parse_entry_version(const json& entry) {
    const std::string raw = string_field(entry, "version");
    std::string_view cleaned = text::trim(raw);
    while (!cleaned.empty() && cleaned.front() == 'v') cleaned.remove_prefix(1);
    auto parsed = parse_semver(cleaned);
    if (!parsed) return err("버전 형식 오류(" + std::string(cleaned) + "): " + parsed.error());
    return EntryVersion{std::string(cleaned), std::move(*parsed)};
}

}  // namespace orvel
