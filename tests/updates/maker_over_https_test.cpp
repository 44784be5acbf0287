// The maker's server over https: its documents and the installer image may be redirected,
// but never to plain http, where anyone on the path could answer in its place.

#include <gtest/gtest.h>

#include "base/sha256.hpp"
#include "net/http_client.hpp"
#include "support/maker_server.hpp"
#include "support/temp_dir.hpp"
#include "updates/check_app_update.hpp"
#include "updates/fetch_announcement.hpp"
#include "updates/install_app_update.hpp"

namespace orvel {
namespace {

using testing::MakerServer;
using testing::Reply;

// The version document and the announcement sit at the same paths on both servers, so a redirect
// from the https server lands on a matching answer over plain http.
const std::string kDoc = "/pellam/version.json";
const std::string kNotice = "/pellam/announcement.json";
// These bytes are what a successful install downloads; their hash goes into the version document,
// so only these exact bytes pass the check.
const std::string kImage = "disk image bytes";

// Builds a version document with one "macos-x86_64" entry at version 1.0.3, pointing its
// download_url at image_url and carrying the hash of kImage.
std::string document(const std::string& image_url) {
    return R"({"platforms":{"macos-x86_64":{"version":"1.0.3","download_url":")" + image_url + R"(","sha256":")" +
           sha256_hex(kImage) + R"("}}})";
}

// Each scenario builds its own Servers, so a redirect set by hand_over in one block never reaches
// the next.
struct Servers {
    testing::TrustTestRoots trust;
    MakerServer maker{testing::Scheme::https};
    MakerServer plain;  // the same answers, in the clear
    testing::TempDir tmp;
    testing::TempDir logs;
    testing::ScopedEnv opener_path{"PATH", testing::path_with(ORVEL_FIXTURES "/opener")};
    testing::ScopedEnv log{"ORVEL_OPENER_LOG", (logs / "opened").string()};
    testing::EventLog events;

    Servers() {
        for (MakerServer* s : {&maker, &plain}) {
            // Both servers point download_url at the https server, so the plain server is only
            // ever reached through a redirect that hand_over sets.
            s->set(kDoc, Reply{200, document(maker.url("/a.dmg"))});
            s->set(kNotice, Reply{200, R"({"id":"n1"})"});
            s->set("/a.dmg", Reply{200, kImage});
        }
    }
    AppHandle app() { return testing::maker_handle(maker.url(), tmp.path(), &events); }
    // Replaces the https server's answer at path with a 302 to the same path on the plain server.
    void hand_over(const std::string& path) { maker.set(path, Reply{302, "", plain.url(path)}); }
    // A count of zero shows the client refused the redirect before it sent any request to the
    // plain server.
    int plain_hits() { return plain.hits(kDoc) + plain.hits(kNotice) + plain.hits("/a.dmg"); }
};

TEST(MakerOverHttps, AnswersComeOverHttpsOrNotAtAll) {
    {
        // Everything over https: the setup itself works.
        Servers s;
        EXPECT_TRUE(check_app_update(s.app()).value().update_available);
        EXPECT_EQ(fetch_announcement(s.app()).value().value().id, "n1");
        EXPECT_EQ(install_app_update(s.app()).value(), "dmg-opened");
        EXPECT_EQ(s.plain_hits(), 0);
    }
    {
        Servers s;
        s.hand_over(kDoc);
        // The install command fails with the same text, so it stops at the version document before
        // it downloads anything.
        const std::string refused = "버전 정보 요청 실패: " + insecure_redirect_text(s.plain.url(kDoc));
        EXPECT_EQ(check_app_update(s.app()).error(), refused);
        EXPECT_EQ(install_app_update(s.app()).error(), refused);
        EXPECT_TRUE(s.events.empty());
        EXPECT_EQ(s.plain_hits(), 0);
    }
    {
        Servers s;
        s.hand_over(kNotice);
        // A refused announcement redirect is not an error: the result is ok and simply holds no
        // announcement.
        const auto got = fetch_announcement(s.app());
        ASSERT_TRUE(got.ok()) << got.error();
        EXPECT_FALSE(got->has_value());
        EXPECT_EQ(s.plain_hits(), 0);
    }
    {
        // The image's address lies under the maker's server; its redirect does not.
        Servers s;
        s.hand_over("/a.dmg");
        EXPECT_EQ(install_app_update(s.app()).error(),
                  "설치 파일 다운로드 실패: " + insecure_redirect_text(s.plain.url("/a.dmg")));
        // One event is recorded before the download is refused, while the full install in the
        // commands test records three.
        EXPECT_EQ(s.events.size(), 1u);
        EXPECT_TRUE(std::filesystem::is_empty(s.tmp.path())) << "nothing written";
        EXPECT_FALSE(std::filesystem::exists(s.logs / "opened")) << "nothing opened";
        EXPECT_EQ(s.plain_hits(), 0);
    }
}

}  // namespace
}  // namespace orvel
