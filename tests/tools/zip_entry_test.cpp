/*
 * Tests extract_zip_entry, which takes an archive as bytes and a tool name and returns the content
 * of one entry or an error text. The archives are built in memory. make_zip stores real content,
 * and make_zip_claiming records a size for an entry that differs from what it holds. The cases
 * cover which entry is picked, how a missing entry, a non-archive and a damaged stream fail, and
 * the size limit, both as claimed by the archive and as actually read.
 */
#include "tools/zip_entry.hpp"

#include <gtest/gtest.h>

#include "base/text.hpp"
#include "support/zip_builder.hpp"

namespace orvel {
namespace {

using testing::make_zip;

TEST(ExtractZipEntry, PicksTheFirstEntryNamedLikeTheTool) {
    // Half a million equal bytes compress to a small fraction, so this case also checks that the
    // entry is inflated back to its full length.
    const std::string big(500000, 'p');  // deflated well below its size
    struct Case {
        const char* what;
        std::vector<testing::ZipEntry> entries;
        std::string expected;
    };
    // In each case, exactly one entry's last path segment equals the tool name, and the expected
    // text shows which entry was chosen. The last case shows that a folder named like the tool, a
    // file inside that folder, and a name that only contains the tool are all skipped.
    const std::vector<Case> cases = {
        {"at the top", {{"README.txt", "r"}, {"ffmpeg", big}}, big},
        {"inside a folder", {{"ffmpeg-8.0/", ""}, {"ffmpeg-8.0/ffmpeg", "in folder"}}, "in folder"},
        {"first of two", {{"a/ffmpeg", "first"}, {"ffmpeg", "second"}}, "first"},
        {"names that only contain it are passed over",
         {{"ffmpeg/", ""}, {"ffmpeg/doc", "d"}, {"xffmpeg", "x"}, {"bin/ffmpeg", "real"}},
         "real"},
    };
    for (const auto& c : cases) {
        auto r = extract_zip_entry(make_zip(c.entries), "ffmpeg");
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
        EXPECT_EQ(*r, c.expected) << c.what;
    }
}

TEST(ExtractZipEntry, Failures) {
    // Both names end in a suffix, so neither last segment equals the tool name and the lookup
    // fails with the not-found text, which names the tool.
    auto r = extract_zip_entry(make_zip({{"ffprobe.exe", "x"}, {"bin/ffprobe.exe", "y"}}), "ffprobe");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "zip에서 ffprobe 를 찾을 수 없음");

    // Bytes that are no archive fail inside the reader. The test requires that the reader's own
    // message comes back rather than the not-found text.
    r = extract_zip_entry("<html>not found</html>", "ffmpeg");
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.error().empty());
    EXPECT_EQ(r.error().find("zip에서"), std::string::npos) << "the reader's own message: " << r.error();

    // A damaged deflate stream is caught while reading the entry.
    std::string archive = make_zip({{"ffmpeg", std::string(100000, 'q') + "tail"}});
    // The name first appears in the entry's header, and 6 is its length. Twenty bytes past its end
    // lands in the compressed data, and flipping two bytes there corrupts the stream.
    const auto at = archive.find("ffmpeg") + 6 + 20;  // inside the compressed data
    archive[at] = static_cast<char>(archive[at] ^ 0x5a);
    archive[at + 1] = static_cast<char>(archive[at + 1] ^ 0x5a);
    r = extract_zip_entry(archive, "ffmpeg");
    // Only the failure is checked, not its text.
    EXPECT_FALSE(r.ok());
}

// The archive's word on an entry's size is checked before anything is allocated for it,
// and the content read is held to the same limit.
TEST(ExtractZipEntry, RefusesAnEntryBeyondTheLimit) {
    struct Case {
        const char* what;
        std::string archive;
        std::size_t limit;
    };
    // The first three archives hold four bytes but record larger sizes, so their refusal can only
    // come from the recorded figure. The last one really holds 70000 bytes against a 65536 limit.
    const std::vector<Case> cases = {
        {"claims 2^63 bytes", testing::make_zip_claiming("ffmpeg", "tiny", std::uint64_t{1} << 63), kMaxZipEntryBytes},
        {"claims the whole 64-bit range", testing::make_zip_claiming("bin/ffmpeg", "tiny", ~std::uint64_t{0}),
         kMaxZipEntryBytes},
        {"claims one byte beyond", testing::make_zip_claiming("ffmpeg", "tiny", kMaxZipEntryBytes + 1),
         kMaxZipEntryBytes},
        {"holds more than the limit", make_zip({{"ffmpeg", std::string(70000, 'z')}}), 65536},
    };
    for (const auto& c : cases) {
        auto r = extract_zip_entry(c.archive, "ffmpeg", c.limit);
        ASSERT_FALSE(r.ok()) << c.what;
        // The message embeds size_text of the limit, so the expected text changes with each case's
        // limit.
        EXPECT_EQ(r.error(), "zip의 ffmpeg 항목이 허용 크기(" + text::size_text(c.limit) + ")보다 큼") << c.what;
    }
    // Exactly 65536 bytes under a 65536 limit is accepted, so the limit is inclusive.
    auto fits = extract_zip_entry(make_zip({{"ffmpeg", std::string(65536, 'z')}}), "ffmpeg", 65536);
    ASSERT_TRUE(fits.ok()) << fits.error();
    EXPECT_EQ(fits->size(), 65536u);
}

}  // namespace
}  // namespace orvel
