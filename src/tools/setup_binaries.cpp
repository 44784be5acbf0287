#include "tools/setup_binaries.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/file_io.hpp"
#include "base/fresh_file.hpp"
#include "base/sha256.hpp"
#include "base/text.hpp"
#include "net/http_client.hpp"
#include "tools/checksum_list.hpp"
#include "tools/finalize_binary.hpp"
#include "tools/streamed_download.hpp"
#include "tools/tools_dir.hpp"
#include "tools/tools_lock.hpp"
#include "tools/update_yt_dlp.hpp"
#include "tools/zip_entry.hpp"
#include "wire/records.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void report(const AppHandle& app, std::string step, double percent, std::string message) {
    app.emit("setup-progress", wire::to_json(SetupProgress{std::move(step), percent, 0, 0, std::move(message)}));
}

Status rename_file(const fs::path& from, const fs::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return err(text::os_error(errno));
    return {};
}

Status install_yt_dlp(const AppHandle& app, const fs::path& dir, const fs::path& target) {
    auto client = HttpClient::create(60s);
    if (!client) return std::move(client).take_error();
    report(app, "yt-dlp", 0, "엔진 체크섬 가져오는 중...");

    auto expected = fetch_yt_dlp_digest(*client, app.settings, "SHA256SUMS에서 다운로드 엔진 항목을 찾을 수 없음");
    if (!expected) return std::move(expected).take_error();

    // A name of this run's own, so that what is verified is what is renamed into place.
    const fs::path tmp = fresh_name(dir / (tool_name("yt-dlp") + ".tmp"));
    if (auto made = create_new_file(tmp, 0600); !made) return made;
    RemoveUnlessKept cleanup(tmp);
    if (auto ok = download_with_progress(app, app.settings.yt_dlp_download_base + app.settings.yt_dlp_asset, tmp,
                                         "yt-dlp", "다운로드 엔진", kYtDlpProgramMaxBytes);
        !ok)
        return ok;

    auto bytes = read_whole_file(tmp);
    if (!bytes) return std::move(bytes).take_error();
    const std::string actual = sha256_hex(*bytes);
    if (actual != *expected)
        return err(digest_mismatch_text("다운로드 엔진 체크섬 불일치 (변조 의심)", *expected, actual));
    if (auto ok = finalize_mac_binary(*app.os, tmp); !ok) return ok;
    if (auto ok = rename_file(tmp, target); !ok) return ok;
    cleanup.keep();
    return {};
}

Status install_archive(const AppHandle& app, const fs::path& dir, const ToolArchive& row, const fs::path& target) {
    const std::string& name = row.tool;
    const fs::path archive_file = fresh_name(dir / (name + ".zip.tmp"));
    const fs::path program_file = fresh_name(dir / (name + ".bin.tmp"));

    if (auto made = create_new_file(archive_file, 0600); !made) return made;
    RemoveUnlessKept archive_cleanup(archive_file);
    if (auto ok = download_with_progress(app, row.url, archive_file, "ffmpeg", name + " 압축 파일", kToolArchiveMaxBytes);
        !ok)
        return ok;

    auto archive = read_whole_file(archive_file);
    if (!archive) return std::move(archive).take_error();
    if (const std::string actual = sha256_hex(*archive); actual != row.sha256)
        return err(digest_mismatch_text(name + " 압축 파일 체크섬 불일치 (변조 의심)", row.sha256, actual));

    report(app, "extract", 0, name + " 압축 해제 중...");
    auto program = extract_zip_entry(*archive, name);
    if (!program) return std::move(program).take_error();
    archive->clear();
    archive->shrink_to_fit();
    if (const std::string actual = sha256_hex(*program); actual != row.program_sha256)
        return err(digest_mismatch_text(name + " 실행파일 체크섬 불일치 (변조 의심)", row.program_sha256, actual));

    if (auto ok = write_new_file(program_file, *program, 0600); !ok) return ok;
    RemoveUnlessKept program_cleanup(program_file);
    if (auto ok = finalize_mac_binary(*app.os, program_file); !ok) return ok;
    if (auto ok = rename_file(program_file, target); !ok) return ok;
    program_cleanup.keep();
    return {};
}

std::string unpinned_text(std::string_view tool) {
    return std::string(tool) + " 압축 파일의 체크섬이 아직 고정되지 않아 설치할 수 없습니다 (개발 빌드의 설정에서 " +
           std::string(kUnpinnedDigest) + " 상태)";
}

}  // namespace

Result<std::string> setup_binaries(const AppHandle& app) {
    auto dir = binaries_dir(app);
    if (!dir) return std::move(dir).take_error();
    std::error_code ec;
    fs::create_directories(*dir, ec);
    if (ec) return err(text::os_error(ec.value()));
    // Another installation or update of this folder, in this process or another, ends
    // first; what it installed is then passed over below.
    auto lock = ToolsFolderLock::take(*dir);
    if (!lock) return std::move(lock).take_error();

    const fs::path yt_dlp = *dir / tool_name("yt-dlp");
    const fs::path ffmpeg = *dir / tool_name("ffmpeg");
    const fs::path ffprobe = *dir / tool_name("ffprobe");
    auto tool_path = [&](const std::string& tool) { return *dir / tool_name(tool); };

    // An archive whose digests were never pinned would be fetched in full only to fail its
    // check; refuse it before any download, yt-dlp's included.
    for (const auto& row : app.settings.tool_archives) {
        if (!row.pinned() && !entry_exists(tool_path(row.tool))) return err(unpinned_text(row.tool));
    }

    if (!entry_exists(yt_dlp)) {
        if (auto ok = install_yt_dlp(app, *dir, yt_dlp); !ok) return std::move(ok).take_error();
    }
    if (!(entry_exists(ffmpeg) && entry_exists(ffprobe))) {
        for (const auto& row : app.settings.tool_archives) {
            const fs::path target = tool_path(row.tool);
            if (entry_exists(target)) continue;
            if (auto ok = install_archive(app, *dir, row, target); !ok) return std::move(ok).take_error();
        }
    }
    if (!entry_exists(ffmpeg) || !entry_exists(ffprobe)) return err("ffmpeg/ffprobe 설치 실패");

    report(app, "done", 100, "✅ 설치 완료");
    return std::string("ok");
}

}  // namespace orvel
