#include "tools/yt_dlp_update.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/bounded_json.hpp"
#include "base/sha256.hpp"
#include "base/text.hpp"
#include "base/tool_run.hpp"
#include "tools/checksum_list.hpp"
#include "tools/finalize_binary.hpp"
#include "tools/fresh_file.hpp"
#include "tools/http_client.hpp"
#include "tools/tools_dir.hpp"
#include "tools/tools_lock.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// `--version`'s standard output, trimmed; exit status and standard error are not judged,
// so a yt-dlp that fails but prints its version still gives it.
Result<std::string> version_of(const fs::path& program, std::chrono::milliseconds limit) {
    SpawnSpec spec = make_command(program);
    spec.in = Stdio::null;
    spec.arg("--version");
    auto out = run_tool(std::move(spec), {.limit = limit});
    if (!out) return std::move(out).take_error();
    if (!out->status) return err(over_limit_text("yt-dlp --version", limit));
    return std::string(text::trim(text::lossy_utf8(out->out)));
}

void progress(const AppHandle& app, std::string_view message) {
    app.emit("update-progress", wire::json_string(message));
}

}  // namespace

Result<UpdateStatus> check_yt_dlp_update(const AppHandle& app, std::chrono::milliseconds version_limit) {
    auto program = resolve_binary(app, tool_name("yt-dlp"));
    if (!program) return std::move(program).take_error();
    auto current = version_of(*program, version_limit);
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
    HttpExchange sums =
        client->get(app.settings.yt_dlp_download_base + std::string(kChecksumListName), kDocumentMaxBytes);
    if (sums.stage == HttpExchange::Stage::send_failed) return err("체크섬 다운로드 실패: " + sums.error);
    if (!sums.ok()) return err(sums.error);
    const auto expected = find_asset_digest(sums.body, app.settings.yt_dlp_asset);
    if (!expected) return err("SHA256SUMS에서 다운로드 엔진 항목을 찾을 수 없습니다");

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
    return version_of(*target, version_limit);
}

}  // namespace orvel
