/*
 * Tests check_app_update against a local MakerServer that serves the version document at kDoc. The
 * app handle points at that server and at a temporary folder. The cases trace how the document is
 * read: which platform key is tried first and when the fallback is taken, how the version text is
 * cleaned and parsed, and how it is compared with the current version 1.0.2. They also trace how
 * status, body and size problems become error texts with a fixed prefix followed by the client's
 * own words.
 */
#include "updates/check_app_update.hpp"

#include <gtest/gtest.h>

#include "base/semver.hpp"
#include "net/http_client.hpp"
#include "support/maker_server.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

using testing::MakerServer;
using testing::Reply;

// Path on the server where the update check requests the version document; every test puts its
// reply here.
const std::string kDoc = "/pellam/version.json";

// An entry that passes the first key's completeness test.
std::string entry(const std::string& version, const std::string& extra = "") {
    // The version argument is raw JSON, so callers pass it already quoted. extra is spliced in
    // before the closing brace and must begin with a comma.
    return R"({"version":)" + version + R"(,"download_url":"https://h/a.dmg","sha256":"ab")" + extra + "}";
}
// inner is one or more already comma-joined key/entry pairs for the platforms object.
std::string with_platforms(const std::string& inner) { return R"({"platforms":{)" + inner + "}}"; }

// Expected text when a version fails to parse: the cleaned string plus parse_semver's own message.
// The test follows that message instead of copying it.
std::string version_error(const std::string& cleaned) {
    return "버전 형식 오류(" + cleaned + "): " + parse_semver(cleaned).error();
}

// Fields expected on success; notes is the release notes address exactly as returned.
struct Expect {
    std::string latest;
    bool update = false;
    std::string notes;
};

TEST(CheckAppUpdate, ReadsTheEntryForThisPlatform) {
    struct Case {
        const char* name;
        std::string document;
        Expect expect;  // used when `error` is empty
        std::string error;
    };
    // Outcome when nothing usable is published: the latest version equals the current 1.0.2 and no
    // update is offered.
    const Expect none{"1.0.2", false, ""};
    // On macOS the x86_64 key is tried first, whatever its place in the JSON. It must be an object
    // with a version, a download_url and a non-blank sha256. Otherwise the universal key is taken
    // without that test, so a fallback with no version fails as a parse of the empty string.
    // Cleaning drops outer blanks and any lower-case v, as in vv1.2.0, but not V. Comparison
    // counts a pre-release of 1.0.2 as not newer, yet 1.0.2+build.5 counts as newer.
    const Case cases[] = {
        {"no platforms", R"({"version":"9.0.0"})", none, ""},
        {"platforms not an object", R"({"platforms":[1,2]})", none, ""},
        {"document an array", R"([{"platforms":{}}])", none, ""},
        {"document a string", R"("1.0.3")", none, ""},
        {"first entry chosen over the fallback",
         with_platforms(R"("macos-universal":)" + entry(R"("9.9.9")") + R"(,"macos-x86_64":)" + entry(R"("1.0.3")")),
         {"1.0.3", true, ""},
         ""},
        {"blank sha256 and no fallback",
         with_platforms(R"("macos-x86_64":{"version":"1.0.3","download_url":"https://h/a.dmg","sha256":"  \t"})"), none,
         ""},
        {"incomplete first entry, fallback taken without a test",
         with_platforms(R"("macos-x86_64":{"version":"1.0.3"},"macos-universal":{"version":"2.0.0"})"),
         {"2.0.0", true, ""},
         ""},
        {"fallback without version",
         with_platforms(R"("macos-x86_64":{"version":"1.0.3"},"macos-universal":{"download_url":"x"})"),
         {},
         version_error("")},
        {"fallback a string", with_platforms(R"("macos-universal":"1.0.3")"), none, ""},
        {"first entry not an object", with_platforms(R"("macos-x86_64":"1.0.3")"), none, ""},
        {"blanks and a leading v",
         with_platforms(R"("macos-x86_64":)" + entry(R"(" v1.2.0 ")")),
         {"1.2.0", true, ""},
         ""},
        {"two leading v", with_platforms(R"("macos-x86_64":)" + entry(R"("vv1.2.0")")), {"1.2.0", true, ""}, ""},
        {"upper-case V", with_platforms(R"("macos-x86_64":)" + entry(R"("V1.2.0")")), {}, version_error("V1.2.0")},
        {"two parts", with_platforms(R"("macos-x86_64":)" + entry(R"("1.2")")), {}, version_error("1.2")},
        {"four parts", with_platforms(R"("macos-x86_64":)" + entry(R"("1.2.0.0")")), {}, version_error("1.2.0.0")},
        {"leading zero", with_platforms(R"("macos-x86_64":)" + entry(R"("01.2.0")")), {}, version_error("01.2.0")},
        {"inner blank", with_platforms(R"("macos-x86_64":)" + entry(R"("1.2. 0")")), {}, version_error("1.2. 0")},
        {"same version", with_platforms(R"("macos-x86_64":)" + entry(R"("1.0.2")")), {"1.0.2", false, ""}, ""},
        {"older", with_platforms(R"("macos-x86_64":)" + entry(R"("1.0.1")")), {"1.0.1", false, ""}, ""},
        {"pre-release of the current one",
         with_platforms(R"("macos-x86_64":)" + entry(R"("1.0.2-rc.1")")),
         {"1.0.2-rc.1", false, ""},
         ""},
        {"pre-release of the next one",
         with_platforms(R"("macos-x86_64":)" + entry(R"("1.0.3-beta.1")")),
         {"1.0.3-beta.1", true, ""},
         ""},
        {"build metadata takes part",
         with_platforms(R"("macos-x86_64":)" + entry(R"("1.0.2+build.5")")),
         {"1.0.2+build.5", true, ""},
         ""},
        {"release notes kept with their blanks",
         with_platforms(R"("macos-x86_64":)" + entry(R"("1.0.3")", R"(,"release_notes_url":" https://h/n ")")),
         {"1.0.3", true, " https://h/n "},
         ""},
        {"release notes a number",
         with_platforms(R"("macos-x86_64":)" + entry(R"("1.0.3")", R"(,"release_notes_url":7)")),
         {"1.0.3", true, ""},
         ""},
        // The check reads neither the address nor the digest beyond the completeness test.
        {"address the installer would refuse",
         with_platforms(R"("macos-x86_64":{"version":"1.0.3","download_url":"ftp://x/a.exe","sha256":"zz"})"),
         {"1.0.3", true, ""},
         ""},
    };
    // One server and one folder serve all cases, and the reply at kDoc is replaced for each case.
    // The null argument passes no event log.
    MakerServer server;
    testing::TempDir tmp;
    const AppHandle app = testing::maker_handle(server.url(), tmp.path(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reply holds the status, the body and a Location header; an empty Location sends none.
        server.set(kDoc, Reply{200, c.document, ""});
        const auto got = check_app_update(app);
        // Error cases compare the exact text and skip the field checks.
        if (!c.error.empty()) {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error(), c.error);
            continue;
        }
        ASSERT_TRUE(got.ok()) << got.error();
        EXPECT_EQ(got->current_version, "1.0.2");
        EXPECT_EQ(got->latest_version, c.expect.latest);
        EXPECT_EQ(got->update_available, c.expect.update);
        EXPECT_EQ(got->release_notes_url, c.expect.notes);
    }
}

TEST(CheckAppUpdate, LinuxProfileReadsItsOwnKeys) {
    MakerServer server;
    testing::TempDir tmp;
    // Os::linux switches the keys to linux-x86_64 and linux-universal, so the macOS entry with
    // 3.0.0 is ignored. The linux x86_64 entry lacks an address and a digest, so the fallback's
    // 1.1.0 is taken.
    const AppHandle app = testing::maker_handle(server.url(), tmp.path(), nullptr, Os::linux);
    server.set(kDoc,
               Reply{200,
                     with_platforms(R"("macos-x86_64":)" + entry(R"("3.0.0")") + R"(,"linux-x86_64":{"version":"1"},)" +
                                    R"("linux-universal":{"version":"1.1.0"})"),
                     ""});
    const auto got = check_app_update(app);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->latest_version, "1.1.0");
    EXPECT_TRUE(got->update_available);
}

TEST(CheckAppUpdate, JudgesTheResponse) {
    const std::string good = with_platforms(R"("macos-x86_64":)" + entry(R"("1.0.3")"));
    struct Case {
        const char* name;
        Reply reply;
        std::string error_prefix;  // empty: success with 1.0.3
    };
    // 404 and 500 fail on the status even with a good body. 204 and 304 pass the status check, but
    // their empty body fails to parse. A 300 with no Location is not followed and its body is read
    // as the document. A 302 with a Location is followed to /elsewhere.json on the same server.
    const Case cases[] = {
        {"404", {404, "{}", ""}, "버전 정보 응답 오류: "},
        {"500", {500, good, ""}, "버전 정보 응답 오류: "},
        {"204 without a body", {204, "", ""}, "버전 정보 파싱 실패: "},
        // A 3xx that is not followed is no error by itself; its body goes on.
        {"304 carries no body", {304, "", ""}, "버전 정보 파싱 실패: "},
        {"300 without Location", {300, good, ""}, ""},
        {"not JSON", {200, "{\"platforms\":", ""}, "버전 정보 파싱 실패: "},
        {"redirect followed", {302, "", "/elsewhere.json"}, ""},
    };
    MakerServer server;
    testing::TempDir tmp;
    // Target of the followed redirect, set once for every case.
    server.set("/elsewhere.json", Reply{200, good, ""});
    const AppHandle app = testing::maker_handle(server.url(), tmp.path(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.set(kDoc, c.reply);
        const auto got = check_app_update(app);
        if (c.error_prefix.empty()) {
            ASSERT_TRUE(got.ok()) << got.error();
            EXPECT_EQ(got->latest_version, "1.0.3");
            continue;
        }
        ASSERT_FALSE(got.ok());
        EXPECT_TRUE(got.error().starts_with(c.error_prefix)) << got.error();
        // The client's own text follows the prefix.
        EXPECT_GT(got.error().size(), c.error_prefix.size()) << got.error();
    }
    // Even an empty 404 yields an error that names the status code.
    server.set(kDoc, Reply{404, "", ""});
    const auto missing = check_app_update(app);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("404"), std::string::npos) << "the status is named: " << missing.error();
}

TEST(CheckAppUpdate, DocumentIsReadUpToItsLimit) {
    MakerServer server;
    testing::TempDir tmp;
    const AppHandle app = testing::maker_handle(server.url(), tmp.path(), nullptr);
    // Exact text for an oversized document; the test ties the 4 MiB shown there to
    // kDocumentMaxBytes.
    const std::string too_large = "버전 정보 파싱 실패: 응답이 허용 크기(4 MiB)보다 커서 받기를 중단했습니다";
    // generated asks the server for a body of that many bytes. Without chunking the length is
    // announced up front; with chunking the limit can only be met while reading. Both must fail
    // with the same text.
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "without a length" : "announced");
        server.set(kDoc, Reply{.generated = kDocumentMaxBytes + 1, .chunked = chunked});
        const auto got = check_app_update(app);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error(), too_large);
    }
    // A document of exactly the limit is read whole.
    std::string doc = with_platforms(R"("macos-x86_64":)" + entry(R"("1.0.3")"));
    // Pads the document to exactly the limit. The inserted text adds 9 characters beyond the
    // blanks: ,"pad":" and a closing quote. It goes before the last brace so the JSON stays valid.
    // For example, a 120-byte document gets limit−129 blanks, and 120 + 9 + (limit − 129) = limit.
    doc.insert(doc.size() - 1, R"(,"pad":")" + std::string(kDocumentMaxBytes - doc.size() - 9, ' ') + "\"");
    ASSERT_EQ(doc.size(), kDocumentMaxBytes);
    server.set(kDoc, Reply{200, doc, ""});
    const auto got = check_app_update(app);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->latest_version, "1.0.3");
}

TEST(CheckAppUpdate, UnreachableServerIsARequestFailure) {
    testing::TempDir tmp;
    // Port 1 on the loopback address refuses at once.
    const AppHandle app = testing::maker_handle("http://127.0.0.1:1/", tmp.path(), nullptr);
    const auto got = check_app_update(app);
    ASSERT_FALSE(got.ok());
    // A refused connection counts as a request failure, which has a prefix of its own, distinct
    // from the response and parse prefixes.
    EXPECT_TRUE(got.error().starts_with("버전 정보 요청 실패: ")) << got.error();
}

}  // namespace
}  // namespace orvel
