#include "tools/update_yt_dlp.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "base/fresh_file.hpp"
#include "base/sha256.hpp"
#include "base/text.hpp"
#include "net/http_client.hpp"
#include "tools/checksum_list.hpp"
#include "tools/finalize_binary.hpp"
#include "tools/tools_dir.hpp"
#include "tools/tools_lock.hpp"
#include "wire/records.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void progress(const AppHandle& app, std::string_view message) {
    app.emit("update-progress", wire::json_string(message));
}

}  // namespace

Result<std::string> update_yt_dlp(const AppHandle& app, std::chrono::milliseconds version_limit) {
    auto target = resolve_binary(app, tool_name("yt-dlp"));
    if (!target) return std::move(target).take_error();
    // One client for both requests; its limit applies to each request on its own.
    auto client = HttpClient::create(120s);
    if (!client) return std::move(client).take_error();
    // Another installation or update of this folder, in this process or another, ends first.
    auto lock = ToolsFolderLock::take(target->parent_path());
    if (!lock) return std::move(lock).take_error();

    progress(app, "체크섬 다운로드 중...");
    // Worded apart from the installation's message for the same missing entry.
    auto expected = fetch_yt_dlp_digest(*client, app.settings, "SHA256SUMS에서 다운로드 엔진 항목을 찾을 수 없습니다");
    if (!expected) return std::move(expected).take_error();

    progress(app, "엔진 다운로드 중...");
    HttpExchange program =
        client->get(app.settings.yt_dlp_download_base + app.settings.yt_dlp_asset, kYtDlpProgramMaxBytes);
    if (program.stage == HttpExchange::Stage::send_failed) return err("엔진 다운로드 실패: " + program.error);
    if (!program.ok()) return err(program.error);

    progress(app, "체크섬 검증 중...");
    if (const std::string actual = sha256_hex(program.body); actual != *expected)
        return err(
            digest_mismatch_text("⚠ 체크섬 불일치! 파일이 변조됐을 수 있어 적용을 거부합니다.", *expected, actual));

    progress(app, "파일 교체 중...");
    // A new file under a name of this run's own: whatever is planted at a predictable name
    // (a link out of the folder, say) is never written through.
    fs::path tmp = *target;
    tmp.replace_extension("exe.new");
    tmp = fresh_name(tmp);
    if (auto ok = write_new_file(tmp, program.body, 0600); !ok) return err("임시 파일 쓰기 실패: " + ok.error());
    RemoveUnlessKept cleanup(tmp);
    program.body = std::string();
    if (auto ok = finalize_mac_binary(*app.os, tmp); !ok) return std::move(ok).take_error();
    if (std::rename(tmp.c_str(), target->c_str()) != 0)
        return err("파일 교체 실패 (다운로드 중이면 종료 후 다시 시도): " + text::os_error(errno));
    cleanup.keep();
    return yt_dlp_version(*target, version_limit);
}

}  // namespace orvel
