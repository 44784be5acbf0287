#include "shell/request.hpp"

#include <gtest/gtest.h>

namespace orvel::shell {
namespace {

TEST(Request, ReadsIdCommandAndArguments) {
    const auto r = parse_request(R"({"id":3,"cmd":"get_video_info","args":{"url":"https://x"}})");
    EXPECT_EQ(r.id, 3u);
    EXPECT_EQ(r.cmd, "get_video_info");
    EXPECT_EQ(r.args, nlohmann::json({{"url", "https://x"}}));
    EXPECT_EQ(r.error, "");
}

TEST(Request, MissingArgumentsReadAsAnEmptyObject) {
    for (const char* m : {R"({"id":1,"cmd":"cancel_download"})", R"({"id":1,"cmd":"cancel_download","args":null})"}) {
        const auto r = parse_request(m);
        EXPECT_EQ(r.args, nlohmann::json::object()) << m;
        EXPECT_EQ(r.error, "") << m;
    }
}

TEST(Request, AMessageWithoutAUsableIdCannotBeAnswered) {
    for (const char* m : {"", "not json", "[]", R"({"cmd":"x"})", R"({"id":0,"cmd":"x"})", R"({"id":-1,"cmd":"x"})",
                          R"({"id":"1","cmd":"x"})", R"({"id":1.5,"cmd":"x"})"})
        EXPECT_EQ(parse_request(m).id, 0u) << m;
}

TEST(Request, ADeeplyNestedMessageReadsAsMalformed) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string& m : {deep, R"({"id":4,"cmd":"open_url","args":{"url":)" + deep + "}}",
                                 R"({"id":4,"cmd":"open_url","x":)" + deep + "}"}) {
        const auto r = parse_request(m);
        EXPECT_EQ(r.id, 0u);
        EXPECT_EQ(r.args, nlohmann::json::object());
    }
}

TEST(Request, ABadCommandOrArgumentRecordIsAnsweredWithAnError) {
    for (const char* m : {R"({"id":2})", R"({"id":2,"cmd":5})", R"({"id":2,"cmd":"open_url","args":[1]})",
                          R"({"id":2,"cmd":"open_url","args":"x"})"}) {
        const auto r = parse_request(m);
        EXPECT_EQ(r.id, 2u) << m;
        EXPECT_NE(r.error, "") << m;
    }
}

}  // namespace
}  // namespace orvel::shell
