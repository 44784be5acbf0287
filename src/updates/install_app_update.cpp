#include "updates/install_app_update.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include "app/system_opener.hpp"
#include "base/fresh_file.hpp"
#include "base/sha256.hpp"
#include "base/text.hpp"
#include "net/http_client.hpp"
#include "updates/maker_documents.hpp"
#include "updates/version_document.hpp"
#include "wire/records.hpp"

namespace orvel {
namespace {

using namespace std::chrono_literals;

constexpr auto kDownloadTimeout = 300s;

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void report(const AppHandle& app, std::string_view text) { app.emit("update-progress", wire::json_string(text)); }

struct Offer {
    std::string download_url;
    std::string sha256;  // 64 lower-case hex digits
};

// Steps up to the download: a newer version, an allowed address, a well-formed digest,
// checked in that order.
Result<Offer> newer_offer(const AppHandle& app) {
    auto document = fetch_app_version_json(app.settings);
    if (!document) return std::move(document).take_error();
    const nlohmann::json entry = select_version_entry(*document, *app.os);
    if (!entry.is_object()) return err("이 플랫폼용 배포 정보가 아직 없습니다");
    auto offered = parse_entry_version(entry);
    if (!offered) return std::move(offered).take_error();
    if (!is_newer(offered->version, app.package_version))
        return err("이미 최신 버전입니다 (현재 v" + app.package_version.render() + ", 배포 v" +
                   offered->version.render() + ")");

    Offer offer{string_field(entry, "download_url"), {}};
    const bool under_maker = text::starts_with(offer.download_url, app.settings.maker_base_url);
    const bool right_kind =
        text::ascii_lower(offer.download_url).ends_with(text::ascii_lower(app.os->installer_suffix));
    if (!under_maker || !right_kind) return err("허용되지 않는 다운로드 주소입니다: " + offer.download_url);

    offer.sha256 = text::ascii_lower(text::trim(string_field(entry, "sha256")));
    if (offer.sha256.size() != 64 || !is_hex_string(offer.sha256))
        return err("version.json에 유효한 sha256(64자리 hex)이 없어 설치를 진행하지 않습니다");
    return offer;
}

// The client lives only for the download, so its connection is closed before the opener
// starts and cannot be inherited by it.
Result<std::string> download_image(const AppHandle& app, const std::string& url) {
    auto client = HttpClient::create(kDownloadTimeout);
    if (!client) return std::move(client).take_error();
    report(app, "새 버전 설치 파일 다운로드 중...");
    // The address in the document was checked; a redirect may still lead elsewhere, so
    // where the image finally comes from must lie under the maker's server too. It is
    // refused with the head, before any of the body is read.
    const auto from_maker = [&](const ResponseHead& head) -> Status {
        if (!text::starts_with(head.url, app.settings.maker_base_url))
            return err("허용되지 않는 다운로드 주소로 넘겨졌습니다: " + head.url);
        return {};
    };
    // Only the request sees the encoded form; the checks and the file name use the address
    // as stored.
    HttpExchange x = client->get(percent_encoded_address(url), kInstallerImageMaxBytes, from_maker);
    if (x.stage == HttpExchange::Stage::send_failed) return err("설치 파일 다운로드 실패: " + x.error);
    if (x.stage == HttpExchange::Stage::aborted) return err(x.error);
    if (is_error_status(x.status)) return err("설치 파일 응답 오류: " + status_error_text(x.status, url));
    if (!x.ok()) return err(x.error);
    return std::move(x.body);
}

// The temporary folder may be shared with other users and the image's name is
// predictable, so the image goes into a new folder of this user's own (mode 0700) as a new
// file: nobody else can have opened, replaced or linked what the opener is given. A failed
// write leaves nothing.
Result<std::filesystem::path> write_image(const std::filesystem::path& temp_dir, const std::string& name,
                                          std::string_view bytes) {
    std::string folder = (temp_dir / "orvel-update-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return err("설치 파일 저장 실패: " + text::os_error(errno));
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    if (auto written = write_new_file(path, bytes, 0600); !written) {
        ::rmdir(folder.c_str());
        return err("설치 파일 저장 실패: " + written.error());
    }
    return path;
}

}  // namespace

bool is_hex_string(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

std::string installer_filename(std::string_view download_url) {
    const std::size_t slash = download_url.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? download_url : download_url.substr(slash + 1);
    std::string name;
    for (char c : last) {
        if (is_ascii_alnum(c) || c == '-' || c == '.' || c == '_') name.push_back(c);
    }
    return name;
}

std::string percent_encoded_address(std::string_view url) {
    constexpr std::string_view kLiteralNever = " \"<>`{}";
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        // A NUL is kept, for the client to refuse the address rather than send a changed one.
        const bool encode = (c != 0 && c < 0x20) || c >= 0x7F || kLiteralNever.find(ch) != std::string_view::npos;
        if (!encode) {
            out.push_back(ch);
            continue;
        }
        out.push_back('%');
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
    return out;
}

Result<std::string> install_app_update(const AppHandle& app) {
    auto offer = newer_offer(app);
    if (!offer) return std::move(offer).take_error();
    auto image = download_image(app, offer->download_url);
    if (!image) return std::move(image).take_error();

    report(app, "체크섬 검증 중...");
    const std::string actual = sha256_hex(*image);
    if (actual != offer->sha256)
        return err(digest_mismatch_text("설치 파일 체크섬 불일치. 파일이 변조됐을 수 있어 설치를 거부합니다.",
                                        offer->sha256, actual));

    // The address ends in the installer suffix, so the name does too and is never "" or a
    // dot-only name that could leave the folder.
    auto path = write_image(app.temp_dir, installer_filename(offer->download_url), *image);
    if (!path) return std::move(path).take_error();

    report(app, "DMG 여는 중...");
    if (auto opened = open_with_system(*app.os, path->string()); !opened)
        return err("DMG 열기 실패: " + opened.error());
    return std::string("dmg-opened");
}

}  // namespace orvel
