#include "base/bounded_json.hpp"

#include <gtest/gtest.h>

namespace orvel {
namespace {

std::string nested(std::size_t levels, const std::string& inner = "") {
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

TEST(NestsDeeperThan, CountsBracketsOutsideStringsOnly) {
    struct Case {
        std::string text;
        std::size_t limit;
        bool deeper;
    };
    const Case cases[] = {
        {"", 0, false},
        {"1", 0, false},
        {"[]", 0, true},
        {"[]", 1, false},
        {"[[]]", 1, true},
        {R"({"a":{"b":[]}})", 2, true},
        {R"({"a":{"b":[]}})", 3, false},
        {"[],[],[]", 1, false},  // siblings do not add up
        {R"(["[[[[", "{{{{"])", 1, false},
        {R"(["\"[[[["])", 1, false},   // an escaped quotation mark does not end the string
        {R"(["\\", [[]]])", 2, true},  // an escaped backslash does not escape the quotation mark
        {"]]]][[", 1, true},           // stray closers do not make room for openers
        {nested(300, R"("")"), 299, true},
        {nested(300, R"("")"), 300, false},
        {std::string(100000, '['), kJsonDepthLimit, true},  // unterminated counts as far as it goes
    };
    for (const auto& c : cases) EXPECT_EQ(nests_deeper_than(c.text, c.limit), c.deeper) << c.text.substr(0, 40);
}

TEST(ParseBoundedJson, ReadsUpToTheLimitAndRefusesDeeperTexts) {
    const auto at_limit = parse_bounded_json(nested(kJsonDepthLimit, "1"));
    ASSERT_TRUE(at_limit.ok()) << at_limit.error();
    EXPECT_TRUE(at_limit->is_array());

    for (const std::string& deep : {nested(kJsonDepthLimit + 1), nested(100000), std::string(100000, '{')}) {
        const auto got = parse_bounded_json(deep);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error(), "JSON text nested deeper than 256 levels");
    }

    const auto malformed = parse_bounded_json("{\"a\":");
    ASSERT_FALSE(malformed.ok());
    EXPECT_NE(malformed.error().find("parse error"), std::string::npos) << malformed.error();
    EXPECT_EQ(parse_bounded_json(R"({"a":"[[["})").value(), nlohmann::json({{"a", "[[["}}));
}

}  // namespace
}  // namespace orvel
