/*
 * Tests fetch_announcement, which reads an optional announcement from the maker's server at kPath.
 * Unlike the version check, it treats network, status and content problems as no announcement: the
 * result is ok and empty instead of an error. When an announcement is present, each field is taken
 * as stored, with no trimming. A default button text is used only when that field is missing or
 * not a string.
 */
#include "updates/fetch_announcement.hpp"

#include <gtest/gtest.h>

#include "support/maker_server.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

using testing::MakerServer;
using testing::Reply;

// Path on the server where the announcement is requested.
const std::string kPath = "/pellam/announcement.json";

TEST(FetchAnnouncement, EveryNetworkAndContentProblemIsNone) {
    // Each reply must give an ok, empty result. An id that is missing, empty or not a string rules
    // the announcement out. The statuses 300, 304, 404 and 500 all give none, while a 201 further
    // down is read.
    const std::pair<const char*, Reply> cases[] = {
        {"empty object", {200, "{}", ""}},
        {"array", {200, R"([{"id":"a"}])", ""}},
        {"string", {200, R"("a")", ""}},
        {"not JSON", {200, R"({"id":"a")", ""}},
        {"empty body", {200, "", ""}},
        {"404", {404, R"({"id":"a"})", ""}},
        {"500", {500, R"({"id":"a"})", ""}},
        {"304", {304, "", ""}},
        // Unlike the version document, a final 3xx with a body is no announcement.
        {"300 with a body", {300, R"({"id":"a"})", ""}},
        {"empty id", {200, R"({"id":"","title":"t"})", ""}},
        {"id a number", {200, R"({"id":3,"title":"t"})", ""}},
        {"id null", {200, R"({"id":null})", ""}},
        {"no id", {200, R"({"title":"t"})", ""}},
        // Were the body not bounded, only the 5 s time-out would end it.
        {"endless body", {.generated = std::uint64_t{1} << 40, .chunked = true}},
    };
    MakerServer server;
    testing::TempDir tmp;
    const AppHandle app = testing::maker_handle(server.url(), tmp.path(), nullptr);
    for (const auto& [name, reply] : cases) {
        server.set(kPath, reply);
        const auto got = fetch_announcement(app);
        ASSERT_TRUE(got.ok()) << name << ": " << got.error();
        EXPECT_FALSE(got->has_value()) << name;
    }
    // At least one request per case reached the path, so each empty result came from a real
    // answer.
    EXPECT_GE(server.hits(kPath), static_cast<int>(std::size(cases)));
}

TEST(FetchAnnouncement, UnreachableHostIsNone) {
    testing::TempDir tmp;
    // Port 1 on the loopback address refuses at once, and even that comes back as none.
    const auto got = fetch_announcement(testing::maker_handle("http://127.0.0.1:1/", tmp.path(), nullptr));
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_FALSE(got->has_value());
}

TEST(FetchAnnouncement, ReadsEachFieldAsStored) {
    struct Case {
        const char* name;
        Reply reply;
        Announcement expect;
    };
    // Button text expected when the field is missing or not a string; an empty string given in the
    // document stays empty.
    const std::string more = "자세히 보기";
    // Field order follows the last case: id, title, body, image_url, link_url, button_text,
    // show_from, show_until and accent. A one-space id still counts as present, blanks are kept,
    // past dates are not filtered, and unknown keys, even a nested id, are ignored.
    const Case cases[] = {
        {"only an id", {200, R"({"id":"n1"})", ""}, {"n1", "", "", "", "", more, "", "", ""}},
        {"id of one space", {200, R"({"id":" "})", ""}, {" ", "", "", "", "", more, "", "", ""}},
        {"button_text null", {200, R"({"id":"a","button_text":null})", ""}, {"a", "", "", "", "", more, "", "", ""}},
        {"button_text a number", {200, R"({"id":"a","button_text":3})", ""}, {"a", "", "", "", "", more, "", "", ""}},
        {"button_text empty stays empty",
         {200, R"({"id":"a","button_text":""})", ""},
         {"a", "", "", "", "", "", "", "", ""}},
        {"title a number, body with blanks",
         {200, R"({"id":"a","title":7,"body":"  줄\n바꿈  "})", ""},
         {"a", "", "  줄\n바꿈  ", "", "", more, "", "", ""}},
        {"every field, dates in the past kept, other keys ignored",
         {201,
          R"({"id":"x","title":" T ","body":"B","image_url":"https://h/i.png","link_url":"https://h/l",)"
          R"("button_text":"보기","show_from":"2020-01-01T00:00:00Z","show_until":"2020-01-02","accent":"#ff0000",)"
          R"("extra":{"id":"y"}})",
          ""},
         {"x", " T ", "B", "https://h/i.png", "https://h/l", "보기", "2020-01-01T00:00:00Z", "2020-01-02", "#ff0000"}},
    };
    MakerServer server;
    testing::TempDir tmp;
    const AppHandle app = testing::maker_handle(server.url(), tmp.path(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.set(kPath, c.reply);
        const auto got = fetch_announcement(app);
        ASSERT_TRUE(got.ok()) << got.error();
        ASSERT_TRUE(got->has_value());
        // Compared through wire::to_json so that every field is checked at once and a mismatch
        // prints both sides.
        EXPECT_EQ(wire::to_json(**got), wire::to_json(c.expect));
    }
}

TEST(FetchAnnouncement, FollowsRedirects) {
    MakerServer server;
    testing::TempDir tmp;
    // The 302 points to another path on the same server, and the announcement is read from where
    // it lands.
    server.set(kPath, Reply{302, "", "/moved.json"});
    server.set("/moved.json", Reply{200, R"({"id":"m"})", ""});
    const auto got = fetch_announcement(testing::maker_handle(server.url(), tmp.path(), nullptr));
    ASSERT_TRUE(got.ok()) << got.error();
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ((*got)->id, "m");
}

}  // namespace
}  // namespace orvel
