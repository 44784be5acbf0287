/*
 * Tests install_app_update and its helpers installer_filename, percent_encoded_address and
 * is_hex_string. The command reads the same version document as the update check and refuses in a
 * fixed order before any download. It then fetches the image from the maker's server, reports
 * steps as update-progress events, and verifies the sha256. It writes the image into a private
 * folder under the temporary path and hands it to an opener found on PATH. The InstallRun fixture
 * puts the fixtures' opener first on PATH and gives it a log file. The tests read that log to
 * learn which file was opened and in what order.
 */
#include "updates/install_app_update.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "base/semver.hpp"
#include "base/sha256.hpp"
#include "support/eventually.hpp"
#include "support/maker_server.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using testing::EventLog;
using testing::MakerServer;
using testing::Reply;
using testing::TempDir;

const std::string kDoc = "/pellam/version.json";
const std::string kImage = "disk image bytes \x01\x02";
// Progress payloads are compared as JSON dumps, so these strings carry their own quotes.
const std::string kDownloading = "\"새 버전 설치 파일 다운로드 중...\"";
const std::string kVerifying = "\"체크섬 검증 중...\"";
const std::string kOpening = "\"DMG 여는 중...\"";
// Exact error for a digest that is not 64 hex digits.
const std::string kDigestError = "version.json에 유효한 sha256(64자리 hex)이 없어 설치를 진행하지 않습니다";

// Quotes and escapes a string as JSON, so that versions and addresses with blanks or unusual bytes
// still make a valid document.
std::string json_text(const std::string& s) { return nlohmann::json(s).dump(); }

// Builds a document with one platform entry under key. The default key is the macOS x86_64 entry
// that install runs use unless the profile changes.
std::string document(const std::string& version, const std::string& url, const std::string& sha,
                     const std::string& key = "macos-x86_64") {
    return R"({"platforms":{")" + key + R"(":{"version":)" + json_text(version) + R"(,"download_url":)" +
           json_text(url) + R"(,"sha256":)" + json_text(sha) + "}}}";
}

// Turns the logged events into their payload texts, checking along the way that each one is an
// update-progress event.
std::vector<std::string> payloads(const EventLog& events) {
    std::vector<std::string> out;
    for (const auto& e : events.events()) {
        EXPECT_EQ(e.name, "update-progress");
        out.push_back(e.payload.dump());
    }
    return out;
}

// The opener runs on its own; wait until it has logged `n` lines.
std::vector<std::string> opened_paths(const std::filesystem::path& log, std::size_t n) {
    std::vector<std::string> lines;
    // eventually repeats this check, rereading the whole log each time, because the opener may
    // still be writing. lines is cleared first so that lines from earlier reads do not pile up.
    testing::eventually([&] {
        lines.clear();
        std::istringstream in(testing::read_file(log));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines.size() >= n;
    });
    return lines;
}

// The one file that the runs so far wrote under `temp`, each in a private folder of its own.
std::vector<std::filesystem::path> written_images(const std::filesystem::path& temp) {
    std::vector<std::filesystem::path> out;
    for (const auto& folder : std::filesystem::directory_iterator(temp)) {
        // Only folders named orvel-update-… count, so a file placed directly under the temporary
        // path is left out. The sort gives a stable order, since directory iteration has none.
        if (!folder.is_directory() || !folder.path().filename().string().starts_with("orvel-update-")) continue;
        for (const auto& file : std::filesystem::directory_iterator(folder.path())) out.push_back(file.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(InstallerFilename, KeepsOnlySafeCharactersOfTheLastSegment) {
    struct Case {
        const char* url;
        const char* name;
    };
    // Only the text after the last slash is kept, and then every character except ASCII letters,
    // digits, dot, dash and underscore is dropped. '?', '=', '%', blanks, backslashes and
    // non-ASCII bytes all vanish. Because slashes are consumed by taking the last segment, no
    // "../" survives, and backslash pairs leave only dots, as in ....evil.dmg.
    const Case cases[] = {
        {"https://h/a/Setup-1.0.3.DMG", "Setup-1.0.3.DMG"},
        {"https://h/get?f=app.dmg", "getfapp.dmg"},
        {"https://h/My%20App 1.0.dmg", "My20App1.0.dmg"},
        {"https://h/.dmg", ".dmg"},
        {"https://h/a_b.dmg", "a_b.dmg"},
        // Nothing in the name can climb out of the folder it is joined to.
        {"https://h/x?p=../../etc/evil.dmg", "evil.dmg"},
        {"https://h/..\\..\\evil.dmg", "....evil.dmg"},
        {"https://h/%2e%2e%2fevil.dmg", "2e2e2fevil.dmg"},
        {"https://h/\xed\x95\x9c.dmg", ".dmg"},
        {"no-slash.dmg", "no-slash.dmg"},
        {"https://h/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(installer_filename(c.url), c.name) << c.url;
}

TEST(PercentEncodedAddress, EncodesWhatABrowserWouldAndKeepsEscapes) {
    using namespace std::string_literals;
    // Control bytes, DEL, non-ASCII bytes and the characters space < " ` { } > are encoded with
    // upper-case hex. Existing escapes, '?', '&', '#', and even a malformed %zz are left as
    // written. A NUL byte passes through untouched.
    const std::pair<std::string, std::string> cases[] = {
        {"https://h/My%20App 1.0.dmg", "https://h/My%20App%201.0.dmg"},
        {"https://h/\xed\x95\x9c \xea\xb8\x80.dmg", "https://h/%ED%95%9C%20%EA%B8%80.dmg"},
        {"https://h/a\tb\x7f<\"`{}>.dmg", "https://h/a%09b%7F%3C%22%60%7B%7D%3E.dmg"},
        {"https://h/get?f=a.dmg&x=%zz#top", "https://h/get?f=a.dmg&x=%zz#top"},
        {"https://h/a\0b.dmg"s, "https://h/a\0b.dmg"s},  // for the client to refuse
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(percent_encoded_address(in), out) << in;
}

TEST(IsHexString, AsciiHexDigitsOnly) {
    // The empty string counts as hex; the 64-digit length is a separate rule, shown in the digest
    // cases below. A 0x prefix, a blank and a full-width digit all fail.
    const std::pair<const char*, bool> cases[] = {
        {"", true},      {"0123456789abcdefABCDEF", true}, {"g", false}, {" a", false},
        {"0x1f", false}, {"\xef\xbc\x91", false},
    };
    for (const auto& [s, hex] : cases) EXPECT_EQ(is_hex_string(s), hex) << s;
}

// Checks that refuse before anything is downloaded: no event, no request for the image.
TEST(InstallAppUpdate, ChecksInOrderBeforeTheDownload) {
    MakerServer server;
    TempDir tmp;
    // A host with letters, so that a change of case can be tried.
    const std::string base = "http://localhost:" + std::to_string(server.port()) + "/";
    const std::string upper_scheme = "HTTP://localhost:" + std::to_string(server.port()) + "/";
    const std::string upper_host = "http://LOCALHOST:" + std::to_string(server.port()) + "/";
    const std::string good_sha = sha256_hex(kImage);
    struct Case {
        const char* name;
        std::string doc;
        std::string error;
    };
    // The cases trace the order of checks. First an entry must exist and be an object, the
    // fallback included. Then the version must parse and be newer than 1.0.2, and that refusal
    // comes before the address is looked at. Next the address must lie under the maker's base,
    // compared as written and case-sensitively, and end in the profile's suffix with nothing after
    // it. Only then must the digest be exactly 64 hex digits.
    const Case cases[] = {
        {"no entry", "{}", "이 플랫폼용 배포 정보가 아직 없습니다"},
        {"fallback not an object", R"({"platforms":{"macos-x86_64":{"version":"1.0.3"},"macos-universal":"1.0.3"}})",
         "이 플랫폼용 배포 정보가 아직 없습니다"},
        {"version malformed", document("V1.0.3", base + "a.dmg", good_sha),
         "버전 형식 오류(V1.0.3): " + parse_semver("V1.0.3").error()},
        {"same version, refused address", document("1.0.2", "https://elsewhere/a.exe", "x"),
         "이미 최신 버전입니다 (현재 v1.0.2, 배포 v1.0.2)"},
        {"older version", document("v1.0.1", base + "a.dmg", good_sha),
         "이미 최신 버전입니다 (현재 v1.0.2, 배포 v1.0.1)"},
        {"pre-release of the current", document("1.0.2-rc.1", base + "a.dmg", good_sha),
         "이미 최신 버전입니다 (현재 v1.0.2, 배포 v1.0.2-rc.1)"},
        {"refused address before a bad digest", document("1.0.3", "https://elsewhere/a.dmg", "nothex"),
         "허용되지 않는 다운로드 주소입니다: https://elsewhere/a.dmg"},
        {"query after the suffix", document("1.0.3", base + "a.dmg?x=1", good_sha),
         "허용되지 않는 다운로드 주소입니다: " + base + "a.dmg?x=1"},
        {"scheme in another case", document("1.0.3", upper_scheme + "a.dmg", good_sha),
         "허용되지 않는 다운로드 주소입니다: " + upper_scheme + "a.dmg"},
        {"host in another case", document("1.0.3", upper_host + "a.dmg", good_sha),
         "허용되지 않는 다운로드 주소입니다: " + upper_host + "a.dmg"},
        {"another profile's suffix", document("1.0.3", base + "a.deb", good_sha),
         "허용되지 않는 다운로드 주소입니다: " + base + "a.deb"},
        {"address kept as stored, blanks too", document("1.0.3", " " + base + "a.dmg", good_sha),
         "허용되지 않는 다운로드 주소입니다:  " + base + "a.dmg"},
        {"63 digits", document("1.0.3", base + "a.dmg", good_sha.substr(1)), kDigestError},
        {"65 digits", document("1.0.3", base + "a.dmg", good_sha + "0"), kDigestError},
        {"a g among 64", document("1.0.3", base + "a.dmg", "g" + good_sha.substr(1)), kDigestError},
        {"inner blank", document("1.0.3", base + "a.dmg", good_sha.substr(0, 32) + " " + good_sha.substr(33)),
         kDigestError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventLog events;
        const AppHandle app = testing::maker_handle(base, tmp.path(), &events);
        server.set(kDoc, Reply{200, c.doc, ""});
        const auto got = install_app_update(app);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error(), c.error);
        // No progress event may be sent for a refusal that comes before the download.
        EXPECT_TRUE(events.empty());
    }
    // Neither image path was requested, and nothing was created under the temporary folder.
    EXPECT_EQ(server.hits("/a.dmg") + server.hits("/a.deb"), 0);
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));

    // A failed document fetch carries the same response prefix as in the update check.
    server.set(kDoc, Reply{404, "", ""});
    const auto missing = install_app_update(testing::maker_handle(base, tmp.path(), nullptr));
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().starts_with("버전 정보 응답 오류: ")) << missing.error();
}

// Fixture for runs that reach the download: each test gets a fresh server and fresh folders. logs
// must be declared before log, whose initializer reads it, because members are built in
// declaration order.
class InstallRun : public ::testing::Test {
protected:
    MakerServer server;
    TempDir tmp;
    TempDir logs;
    testing::ScopedEnv path{"PATH", testing::path_with(ORVEL_FIXTURES "/opener")};
    testing::ScopedEnv log{"ORVEL_OPENER_LOG", (logs / "opened").string()};
    EventLog events;

    // Publishes version 1.0.3 with the image at `image_path` (from the root) and runs the
    // command.
    Result<std::string> run(const std::string& image_path, const std::string& sha, Os os = Os::macos,
                            const std::string& key = "macos-x86_64") {
        // server.url(image_path) gives an absolute address on this server, so the address passes
        // the check that it lies under the maker's base.
        server.set(kDoc, Reply{200, document("1.0.3", server.url(image_path), sha, key), ""});
        return install_app_update(testing::maker_handle(server.url(), tmp.path(), &events, os));
    }
};

TEST_F(InstallRun, AcceptedAddressesAndDigestsAreDownloadedVerifiedAndOpened) {
    struct Case {
        const char* name;
        std::string image_path;  // as published, from the root
        std::string route;       // the path the server sees
        std::string sha;
        std::string file;
    };
    const std::string sha = sha256_hex(kImage);
    // An upper-case copy of the digest, to show that its case does not matter.
    std::string upper = sha;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // route differs from image_path wherever the client changes what it sends. The query is not
    // part of the route. A literal space and non-ASCII bytes are sent encoded and reach the server
    // decoded, while %20 written in the document stays an escape, so the file name keeps its 20.
    // The digest case surrounds the hex with tab, newline and a multi-byte blank, all of which are
    // trimmed.
    const Case cases[] = {
        {"upper-case suffix", "/a/Setup-1.0.3.DMG", "/a/Setup-1.0.3.DMG", sha, "Setup-1.0.3.DMG"},
        {"query before the suffix", "/get?f=app.dmg", "/get", sha, "getfapp.dmg"},
        {"nothing before the suffix", "/.dmg", "/.dmg", sha, ".dmg"},
        {"upper-case digest with blanks around", "/b.dmg", "/b.dmg", " \t" + upper + "\n\xe3\x80\x80", "b.dmg"},
        // Sent encoded, as a browser would; the escape written in the document stays one.
        {"space after an escape", "/dl/My%20App 1.0.dmg", "/dl/My App 1.0.dmg", sha, "My20App1.0.dmg"},
        {"non-ASCII letters", "/dl/\xec\x83\x88 \xeb\xb2\x84\xec\xa0\x84-1.0.3.dmg",
         "/dl/\xec\x83\x88 \xeb\xb2\x84\xec\xa0\x84-1.0.3.dmg", sha, "-1.0.3.dmg"},
    };
    // The opener log grows across cases, so the line count to wait for rises by one each time.
    std::size_t opened = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        server.set(c.route, Reply{200, kImage, ""});
        const auto got = run(c.image_path, c.sha);
        ASSERT_TRUE(got.ok()) << got.error();
        EXPECT_EQ(*got, "dmg-opened");
        EXPECT_EQ(payloads(events), (std::vector<std::string>{kDownloading, kVerifying, kOpening}));
        const auto lines = opened_paths(logs / "opened", ++opened);
        ASSERT_EQ(lines.size(), opened);
        const std::filesystem::path file = lines.back();
        EXPECT_EQ(file.filename(), c.file);
        // The image sits exactly one folder below the temporary path, inside its private folder.
        EXPECT_EQ(file.parent_path().parent_path(), tmp.path());
        EXPECT_EQ(testing::read_file(file), kImage);
    }
}

TEST_F(InstallRun, LinuxProfileTakesItsSuffixKeyAndOpener) {
    // The Linux profile reads linux-x86_64 and wants a .deb suffix, matched here in upper case.
    // The opener is found through the same PATH and logs to the same file.
    server.set("/pkg/orvel_1.0.3_amd64.DEB", Reply{200, kImage, ""});
    const auto got = run("/pkg/orvel_1.0.3_amd64.DEB", sha256_hex(kImage), Os::linux, "linux-x86_64");
    ASSERT_TRUE(got.ok()) << got.error();
    const auto lines = opened_paths(logs / "opened", 1);
    ASSERT_EQ(lines.size(), 1u);
    // Exactly one image was written, and it is the one that was opened.
    EXPECT_EQ(written_images(tmp.path()), std::vector<std::filesystem::path>{lines[0]});
    EXPECT_EQ(std::filesystem::path(lines[0]).filename(), "orvel_1.0.3_amd64.DEB");
}

TEST_F(InstallRun, ImageStatusErrorAfterOneEvent) {
    // Nothing is served at /absent.dmg, so the error names a 404 and comes after only the
    // downloading event, with no folder left behind.
    const auto got = run("/absent.dmg", sha256_hex(kImage));
    ASSERT_FALSE(got.ok());
    EXPECT_TRUE(got.error().starts_with("설치 파일 응답 오류: ")) << got.error();
    EXPECT_NE(got.error().find("404"), std::string::npos) << got.error();
    EXPECT_EQ(payloads(events), (std::vector<std::string>{kDownloading}));
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST_F(InstallRun, NoResponseAfterOneEvent) {
    // The address is allowed; where it redirects to refuses connections.
    server.set("/moved.dmg", Reply{302, "", "http://127.0.0.1:1/x.dmg"});
    const auto got = run("/moved.dmg", sha256_hex(kImage));
    ASSERT_FALSE(got.ok());
    EXPECT_TRUE(got.error().starts_with("설치 파일 다운로드 실패: ")) << got.error();
    EXPECT_EQ(payloads(events), (std::vector<std::string>{kDownloading}));
}

// Where the image finally comes from must lie under the maker's server as well. It is
// refused with the head: an endless body from elsewhere is never read.
TEST_F(InstallRun, ImageRedirectedAwayFromTheMakerIsRefused) {
    // A second server on its own port counts as elsewhere, because its address is not under the
    // maker's base.
    MakerServer elsewhere;
    elsewhere.set("/a.dmg", Reply{200, kImage, ""});
    elsewhere.set("/endless.dmg", Reply{.generated = std::uint64_t{1} << 40, .chunked = true});
    server.set("/away.dmg", Reply{302, "", elsewhere.url("/a.dmg")});
    server.set("/away-endless.dmg", Reply{302, "", elsewhere.url("/endless.dmg")});
    server.set("/moved.dmg", Reply{302, "", "/b/final.dmg"});
    server.set("/b/final.dmg", Reply{200, kImage, ""});
    struct Case {
        std::string published;
        std::string error;  // empty: opened
    };
    // The first two are refused on the redirect target's address alone, so the endless body is
    // never read. A redirect within the maker's server is followed and opened.
    const Case cases[] = {
        {"/away.dmg", "허용되지 않는 다운로드 주소로 넘겨졌습니다: " + elsewhere.url("/a.dmg")},
        {"/away-endless.dmg", "허용되지 않는 다운로드 주소로 넘겨졌습니다: " + elsewhere.url("/endless.dmg")},
        {"/moved.dmg", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.published);
        events.clear();
        const auto got = run(c.published, sha256_hex(kImage));
        if (c.error.empty()) {
            EXPECT_EQ(got.value(), "dmg-opened");
            EXPECT_EQ(written_images(tmp.path()).size(), 1u);
            continue;
        }
        // On an unexpected success the value is compared instead, so the mismatch shows what came
        // back.
        EXPECT_EQ(got.ok() ? *got : got.error(), c.error);
        EXPECT_EQ(payloads(events), (std::vector<std::string>{kDownloading}));
        EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
        // The opener log was never created, because no opener ran.
        EXPECT_FALSE(std::filesystem::exists(logs / "opened"));
    }
}

TEST_F(InstallRun, MismatchAfterTwoEventsWritesNothing) {
    server.set("/a.dmg", Reply{200, kImage + "tampered", ""});
    const std::string expected = sha256_hex(kImage);
    const auto got = run("/a.dmg", expected);
    ASSERT_FALSE(got.ok());
    // The error lists the expected and the actual digest on lines of their own.
    EXPECT_EQ(got.error(), "설치 파일 체크섬 불일치. 파일이 변조됐을 수 있어 설치를 거부합니다.\n예상: " + expected +
                               "\n실제: " + sha256_hex(kImage + "tampered"));
    EXPECT_EQ(payloads(events), (std::vector<std::string>{kDownloading, kVerifying}));
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
    // With n of 0 the wait ends at once, and no line may be found.
    EXPECT_TRUE(opened_paths(logs / "opened", 0).empty());
}

TEST_F(InstallRun, SecondRunWritesANewFileAndOpensIt) {
    server.set("/a.dmg", Reply{200, kImage + kImage, ""});
    ASSERT_TRUE(run("/a.dmg", sha256_hex(kImage + kImage)).ok());
    // Each opener runs on its own: the first has logged before the second starts, so that
    // the log's order is the runs'.
    ASSERT_EQ(opened_paths(logs / "opened", 1).size(), 1u);
    server.set("/a.dmg", Reply{200, kImage, ""});
    const auto got = run("/a.dmg", sha256_hex(kImage));
    ASSERT_TRUE(got.ok()) << got.error();
    const auto lines = opened_paths(logs / "opened", 2);
    ASSERT_EQ(lines.size(), 2u);
    // Each run writes a new file, so the second does not overwrite the first and both contents
    // stay readable.
    EXPECT_NE(lines[0], lines[1]);
    EXPECT_EQ(testing::read_file(lines[0]), kImage + kImage);
    EXPECT_EQ(testing::read_file(lines[1]), kImage);
}

TEST_F(InstallRun, WriteFailureAfterTwoEvents) {
    server.set("/a.dmg", Reply{200, kImage, ""});
    server.set(kDoc, Reply{200, document("1.0.3", server.url("/a.dmg"), sha256_hex(kImage)), ""});
    // The temporary path names a folder that does not exist, so the write fails only after
    // verification. The OS text and code end the message.
    const auto got = install_app_update(testing::maker_handle(server.url(), tmp / "missing", &events));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), "설치 파일 저장 실패: No such file or directory (os error 2)");
    EXPECT_EQ(payloads(events), (std::vector<std::string>{kDownloading, kVerifying}));
}

TEST_F(InstallRun, NeverWritesThroughALinkPlantedAtThePath) {
    const auto target = logs / "victim";
    testing::write_file(target, "keep me");
    // A symbolic link to a file outside is placed at the name the image would have directly under
    // the temporary path. The image still goes to its private folder, and the link's target keeps
    // its content.
    std::filesystem::create_symlink(target, tmp / "a.dmg");
    server.set("/a.dmg", Reply{200, kImage, ""});
    const auto got = run("/a.dmg", sha256_hex(kImage));
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(testing::read_file(target), "keep me");
    const auto lines = opened_paths(logs / "opened", 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(testing::read_file(lines[0]), kImage);
}

// A shared temporary folder (mode 1777) where another user made a file of the image's name
// beforehand, writable by all: the image must go into a file of this user's own, which its
// owner alone can change after the opener was given it.
TEST_F(InstallRun, ImageInASharedFolderIsAFileOfThisUsersOwn) {
    // Sticky and writable by all, as a shared temporary folder is.
    std::filesystem::permissions(tmp.path(), std::filesystem::perms(01777));
    const auto planted = tmp / "a.dmg";
    testing::write_file(planted, "another user's file");
    ::chmod(planted.c_str(), 0666);
    const bool other_owner = ::geteuid() == 0;  // as root, the file is handed to nobody
    if (other_owner) {
        ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    }
    server.set("/a.dmg", Reply{200, kImage, ""});
    const auto got = run("/a.dmg", sha256_hex(kImage));
    ASSERT_TRUE(got.ok()) << got.error();

    EXPECT_EQ(testing::read_file(planted), "another user's file");
    const auto lines = opened_paths(logs / "opened", 1);
    ASSERT_EQ(lines.size(), 1u);
    const std::filesystem::path opened = lines[0];
    EXPECT_NE(opened, planted);
    EXPECT_EQ(testing::read_file(opened), kImage);
    struct stat file {
    }, folder{};
    ASSERT_EQ(::lstat(opened.c_str(), &file), 0);
    ASSERT_EQ(::lstat(opened.parent_path().c_str(), &folder), 0);
    EXPECT_TRUE(S_ISREG(file.st_mode));
    EXPECT_EQ(file.st_uid, ::geteuid());
    // Group and others have no permission bits on the image, and the folder is exactly 0700 and
    // owned by this user.
    EXPECT_EQ(file.st_mode & 0077, 0u) << "no one else may write or read it";
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_uid, ::geteuid());
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    if (other_owner) {
        // The other owner's file keeps its owner, so it was neither replaced nor taken over.
        struct stat theirs {};
        ASSERT_EQ(::stat(planted.c_str(), &theirs), 0);
        EXPECT_EQ(theirs.st_uid, 65534u);
    }
}

TEST_F(InstallRun, ImageIsReadUpToItsLimit) {
    // Refused on its announced length, before any of it is read; without a length, once
    // the limit is passed.
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "without a length" : "announced");
        events.clear();
        // When announced, the body is one byte over kInstallerImageMaxBytes and is refused on its
        // length. When chunked, it is 2^40 bytes and is cut off once it passes the limit. Either
        // way the message carries no prefix and nothing is written.
        server.set("/a.dmg", Reply{.generated = chunked ? std::uint64_t{1} << 40 : kInstallerImageMaxBytes + 1,
                                   .chunked = chunked});
        const auto got = run("/a.dmg", sha256_hex(kImage));
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error(), "응답이 허용 크기(512 MiB)보다 커서 받기를 중단했습니다");
        EXPECT_EQ(payloads(events), (std::vector<std::string>{kDownloading}));
        EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
    }
}

TEST_F(InstallRun, OpenerThatCannotStartLeavesTheImage) {
    TempDir empty;
    // PATH holds only an empty folder, so no opener can be started, and the OS text ends the
    // error.
    testing::ScopedEnv bare{"PATH", empty.path().string()};
    server.set("/a.dmg", Reply{200, kImage, ""});
    const auto got = run("/a.dmg", sha256_hex(kImage));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), "DMG 열기 실패: No such file or directory (os error 2)");
    EXPECT_EQ(payloads(events), (std::vector<std::string>{kDownloading, kVerifying, kOpening}));
    // The verified image stays in its private folder after the opener fails to start.
    const auto images = written_images(tmp.path());
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].filename(), "a.dmg");
    EXPECT_EQ(testing::read_file(images[0]), kImage);
}

}  // namespace
}  // namespace orvel
