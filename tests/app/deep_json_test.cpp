// Every reader of JSON from outside, fed a text nested far deeper than any real document:
// it must take the reader's path for malformed JSON, not crash.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/settings.hpp"
#include "media/probe/get_video_info.hpp"
#include "support/maker_server.hpp"
#include "support/temp_dir.hpp"
#include "tools/check_yt_dlp_update.hpp"
#include "updates/check_app_update.hpp"
#include "updates/fetch_announcement.hpp"
#include "updates/install_app_update.hpp"

namespace orvel {
namespace {

using testing::MakerServer;
using testing::Reply;

const std::string kHole = "HOLE";
const std::string kDeep = std::string(100000, '[') + std::string(100000, ']');

// What a reader's answer says, without the parser's own wording, which differs between a
// malformed and a too-deep text.
template <class T>
std::string outcome(const Result<T>& r) {
    if (r.ok()) return "ok";
    const std::string& e = r.error();
    return "error " + e.substr(0, std::min(e.find("[json.exception"), e.find("JSON text nested")));
}

std::string with(const std::string& tmpl, const std::string& filling) {
    std::string s = tmpl;
    s.replace(s.find(kHole), kHole.size(), filling);
    return s;
}

TEST(DeepJson, EveryOutsideReaderTreatsItAsMalformed) {
    MakerServer server;
    testing::TempDir tmp;
    AppHandle app = testing::maker_handle(server.url(), tmp.path(), nullptr);
    app.data_dir = tmp.path();
    app.package_version = parse_semver("1.0.0").value();
    app.settings.yt_dlp_release_api_url = server.url("/api/latest");
    testing::write_file(tmp / "binaries" / "yt-dlp", "#!/bin/sh\necho 2025.01.01\n", true);
    const std::string entry = R"({"platforms":{"macos-x86_64":{"version":"2.0.0","download_url":")" +
                              server.url("/a.dmg") + R"(","sha256":")" + std::string(64, 'a') + R"(","x":HOLE}}})";

    struct Case {
        const char* reader;
        std::string document;  // with kHole where the nesting goes
        std::function<std::string(const std::string& text)> run;
    };
    const Case cases[] = {
        {"announcement", R"({"id":"a","x":HOLE})",
         [&](const std::string& text) {
             server.set("/pellam/announcement.json", Reply{200, text, ""});
             const auto got = fetch_announcement(app);
             return got.ok() && got->has_value() ? std::string("some") : outcome(got);
         }},
        {"application update check", entry,
         [&](const std::string& text) {
             server.set("/pellam/version.json", Reply{200, text, ""});
             return outcome(check_app_update(app));
         }},
        {"application update install", entry,
         [&](const std::string& text) {
             server.set("/pellam/version.json", Reply{200, text, ""});
             return outcome(install_app_update(app));
         }},
        {"yt-dlp release answer", R"({"tag_name":"2025.02.02","x":HOLE})",
         [&](const std::string& text) {
             server.set("/api/latest", Reply{200, text, ""});
             return outcome(check_yt_dlp_update(app));
         }},
        {"video description", R"({"title":"t","formats":[],"x":HOLE})",
         [](const std::string& text) { return outcome(video_info_from_json(text)); }},
        {"settings file", R"({"yt_dlp_asset":"a","x":HOLE})",
         [&](const std::string& text) {
             // An unknown key is an error of its own, unlike a text that is no object.
             const auto got = apply_settings_overrides(app.settings, text);
             return got.ok() ? std::string("ok") : got.error();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        const std::string malformed = c.run(with(c.document, "[}"));
        EXPECT_NE(c.run(with(c.document, "[[]]")), malformed) << "the shallow text must read differently";
        EXPECT_EQ(c.run(with(c.document, kDeep)), malformed);
        EXPECT_EQ(c.run(kDeep), malformed);
    }
}

}  // namespace
}  // namespace orvel
