// The three update commands through the command table: their answers as the page gets them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/dispatch.hpp"
#include "base/sha256.hpp"
#include "support/maker_server.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

using testing::Reply;

// Each command runs by name through run_command with an empty object as its arguments, and each
// answer comes back as JSON text.
TEST(UpdateCommands, AnswerAsJson) {
    testing::MakerServer server;
    testing::TempDir tmp;
    testing::ScopedEnv path{"PATH", testing::path_with(ORVEL_FIXTURES "/opener")};
    testing::EventLog events;
    const AppHandle app = testing::maker_handle(server.url(), tmp.path(), &events);
    const nlohmann::json none = nlohmann::json::object();

    // This server is default-constructed, and each Reply's third field is left empty, so no answer
    // here redirects.
    server.set("/pellam/version.json",
               Reply{200,
                     R"({"platforms":{"macos-x86_64":{"version":"1.0.3","download_url":")" + server.url("/a.dmg") +
                         R"(","sha256":")" + sha256_hex("img") + R"(","release_notes_url":"https://h/n"}}})",
                     ""});
    server.set("/a.dmg", Reply{200, "img", ""});

    auto got = run_command(app, "check_app_update", none);
    ASSERT_TRUE(got.ok()) << got.error();
    // The expected current version is 1.0.2, which is below the served 1.0.3, so update_available
    // is true and the document's release_notes_url is passed through.
    EXPECT_EQ(*got,
              R"({"current_version":"1.0.2","latest_version":"1.0.3","update_available":true,"release_notes_url":"https://h/n"})");

    got = run_command(app, "install_app_update", none);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, R"("dmg-opened")");
    // The three events come from the check and install commands run so far.
    EXPECT_EQ(events.size(), 3u);

    got = run_command(app, "fetch_announcement", none);
    ASSERT_TRUE(got.ok()) << got.error();
    // Before an announcement is set on the server, the command answers JSON null rather than an
    // error.
    EXPECT_EQ(*got, "null");

    server.set("/pellam/announcement.json", Reply{200, R"({"id":"a","title":"t"})", ""});
    got = run_command(app, "fetch_announcement", none);
    ASSERT_TRUE(got.ok()) << got.error();
    // Keys missing from the served announcement are filled with empty strings, except button_text,
    // which gets a default label.
    EXPECT_EQ(*got,
              R"({"id":"a","title":"t","body":"","image_url":"","link_url":"","button_text":"자세히 보기","show_from":"","show_until":"","accent":""})");
}

}  // namespace
}  // namespace orvel
