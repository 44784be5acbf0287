#include "base/text.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "base/line_reader.hpp"

namespace orvel {
namespace {

TEST(Text, TrimsUnicodeWhiteSpace) {
    EXPECT_EQ(text::trim(" \t\n abc \r\n"), "abc");
    EXPECT_EQ(text::trim("\u00a0\u3000가나\u2009\u200a"), "가나");
    EXPECT_EQ(text::trim("\u200b x"), "\u200b x");  // zero-width space is not White_Space
    EXPECT_EQ(text::trim("   "), "");
    EXPECT_EQ(text::trim(""), "");
    EXPECT_EQ(text::trim_start("  a  "), "a  ");
    EXPECT_EQ(text::trim_end("  a  "), "  a");
}

TEST(Text, Utf8ValidityAndLossyRepair) {
    EXPECT_TRUE(text::is_valid_utf8("héllo 한국어 🎬"));
    for (const char* bad : {"\xff", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "abc\xe2\x82"})
        EXPECT_FALSE(text::is_valid_utf8(bad)) << bad;
    EXPECT_EQ(text::lossy_utf8("a\xff"
                               "b"),
              "a\ufffd"
              "b");
}

// A cut at every byte of a character of each length: inside one it backs off to the
// character's start, between two it stays.
TEST(Text, CharBoundaryBacksOffToTheStartOfTheCharacterItCuts) {
    const struct {
        std::string character;  // after "ab", before "z"
        std::size_t limit, end;
    } cases[] = {
        {"c", 2, 2},  {"c", 3, 3},  {"\u00e9", 3, 2},     {"\u00e9", 4, 4},     {"\u009f", 3, 2}, {"\u009f", 4, 4},
        {"가", 3, 2}, {"가", 4, 2}, {"가", 5, 5},         {"😀", 2, 2},          {"😀", 3, 2},      {"😀", 4, 2},
        {"😀", 5, 2},  {"😀", 6, 6},  {"\U0010ffff", 5, 2}, {"\U0010ffff", 7, 7},
    };
    for (const auto& c : cases) {
        const std::string s = "ab" + c.character + "z";
        EXPECT_EQ(text::char_boundary_at_most(s, c.limit), c.end) << c.character << " at " << c.limit;
    }
    EXPECT_EQ(text::char_boundary_at_most("ab", 5), 2U);
    // Continuation bytes with no lead before them are no character: the cut stays put.
    EXPECT_EQ(text::char_boundary_at_most("a\x80\x80\x80\x80z", 4), 4U);
    EXPECT_EQ(text::char_boundary_at_most("\x80\x80", 1), 1U);
}

TEST(Text, OneDecimalRoundsAndNeverCutsANumberShort) {
    struct Case {
        double v;
        std::string text;
    };
    const Case cases[] = {
        {0, "0.0"}, {12.345, "12.3"}, {0.05, "0.1"}, {99.96, "100.0"}, {-0.04, "-0.0"}, {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::one_decimal(c.v), c.text) << c.v;
    // The largest double has 309 digits before the point; all of them are written.
    const std::string most = text::one_decimal(std::numeric_limits<double>::max());
    EXPECT_EQ(most.size(), 311U);
    EXPECT_EQ(most.substr(0, 6), "179769");
    EXPECT_EQ(most.substr(most.size() - 2), ".0");
}

TEST(Text, NoDecimalRoundsAsPrintfDoes) {
    struct Case {
        double v;
        std::string text;
    };
    // Halves go to the even neighbour, as printf rounds them.
    const Case cases[] = {{0, "0"}, {12.4, "12"}, {2.5, "2"}, {3.5, "4"}, {99.6, "100"}, {-0.4, "-0"}};
    for (const auto& c : cases) EXPECT_EQ(text::no_decimal(c.v), c.text) << c.v;
    EXPECT_EQ(text::no_decimal(std::numeric_limits<double>::max()).size(), 309U);
}

TEST(Text, OsErrorNamesTheNumber) {
    EXPECT_EQ(text::os_error(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(text::os_error(EACCES), "Permission denied (os error 13)");
}

std::vector<std::string> lines_of(const std::string& data) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    close(fds[1]);
    std::vector<std::string> lines;
    read_lines(fds[0], [&](std::string_view l) { lines.emplace_back(l); });
    return lines;
}

TEST(LineReader, SplitsOnLineFeedsAndDropsCarriageReturns) {
    EXPECT_EQ(lines_of("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
    // A carriage return alone does not end a line.
    EXPECT_EQ(lines_of("50%\r60%\n"), (std::vector<std::string>{"50%\r60%"}));
    // A line as long as the limit arrives whole, though it ends in a second read.
    const std::string big(kMaxLineBytes, 'x');
    EXPECT_EQ(lines_of(big + "\r\nend\n"), (std::vector<std::string>{big, "end"}));
}

TEST(LineReader, ReplacesMalformedUtf8AndReadsOn) {
    EXPECT_EQ(lines_of("one\ntw\xff"
                       "o\nthree\n"),
              (std::vector<std::string>{"one", "tw\ufffdo", "three"}));
}

}  // namespace
}  // namespace orvel
