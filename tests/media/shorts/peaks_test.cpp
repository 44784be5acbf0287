/*
 * Checks find_peaks, which turns a JSON document holding a duration and a heatmap array into clip
 * ranges of a given length, and heatmap_entries, which filters that heatmap. A parameterised suite
 * runs each PeakCase through find_peaks and compares the ranges as plain start/end pairs. Two
 * standalone tests cover the even split near the end of the video and the element filter. The
 * cases cover ranking by value, keeping one clip length between centres, clamping to the video,
 * the even split when no element is usable, and zero ranges when the duration is missing or not a
 * number.
 */
#include "media/shorts/peaks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvel {
namespace {

using nlohmann::json;
using Ranges = std::vector<std::pair<double, double>>;

// Converts the ranges to plain pairs so EXPECT_EQ can compare them with brace-initialised
// expectations and print both sides on a mismatch.
Ranges as_pairs(const std::vector<ClipRange>& ranges) {
    Ranges out;
    for (const auto& r : ranges) out.emplace_back(r.start, r.end);
    return out;
}

// Builds a fully usable heatmap element; the mixed heatmap writes the broken elements out by hand.
json entry(double start, double end, double value) {
    return {{"start_time", start}, {"end_time", end}, {"value", value}};
}

// One row of the table: the document, clip count and clip length passed to find_peaks, and the
// ranges expected back.
struct PeakCase {
    const char* name;
    json doc;
    std::uint32_t count;
    std::uint32_t length;
    Ranges expected;
};

// gtest finds PrintTo by argument-dependent lookup, so failure messages show the case name rather
// than a byte dump of the struct.
void PrintTo(const PeakCase& c, std::ostream* os) { *os << c.name; }

class FindPeaks : public ::testing::TestWithParam<PeakCase> {};

TEST_P(FindPeaks, GivesTheExpectedRanges) {
    const auto& c = GetParam();
    EXPECT_EQ(as_pairs(find_peaks(c.doc, c.count, c.length)), c.expected);
}

// Only the first and last elements are usable; the HeatmapEntries test relies on this order and
// count.
const json kMixedHeatmap = json::array({
    entry(100, 110, 0.5),
    {{"start_time", 10}, {"end_time", 20}},                        // no value
    {{"start_time", 40}, {"end_time", 50}, {"value", "0.9"}},      // value as text
    {{"start_time", 60}, {"end_time", nullptr}, {"value", 0.95}},  // end as null
    "not an object",
    entry(150, 160, 0.7),
});

// Even split puts centre i at duration*i/(count+1): with duration 100 and count 3, centres 25, 50
// and 75 give (10,40), (35,65) and (60,90). In the mixed heatmap, the 0.7 element centres at 155
// and gives (140,170). The 0.5 element centres at 105, which is 50 away, so it is also kept, and
// the results come back sorted by start. An element from -10 to 30 centres at 10 and is shifted to
// start at 0. The final lambda names each instantiation after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindPeaks,
    ::testing::Values(
        // Elements lacking a number are dropped one by one; the rest still rank.
        PeakCase{"unusable_elements_skipped",
                 {{"duration", 300}, {"heatmap", kMixedHeatmap}},
                 5,
                 30,
                 {{90, 120}, {140, 170}}},
        PeakCase{"all_elements_unusable_even_split",
                 {{"duration", 100}, {"heatmap", json::array({json{{"start_time", 1}, {"end_time", 2}}, 5})}},
                 1,
                 30,
                 {{35, 65}}},
        PeakCase{"empty_heatmap_even_split", {{"duration", 100}, {"heatmap", json::array()}}, 1, 30, {{35, 65}}},
        PeakCase{"missing_heatmap_even_split", {{"duration", 100}}, 1, 30, {{35, 65}}},
        PeakCase{"heatmap_not_array_even_split", {{"duration", 100}, {"heatmap", {{"a", 1}}}}, 1, 30, {{35, 65}}},
        // Equal values: the earlier element is considered first and wins the spot.
        PeakCase{"equal_values_keep_array_order",
                 {{"duration", 200}, {"heatmap", json::array({entry(100, 110, 1), entry(90, 100, 1)})}},
                 1,
                 30,
                 {{90, 120}}},
        // Centre 5 is stored as (0, 30), midpoint 15: centre 40 is 25 away (skipped), 45 is
        // exactly 30 away (accepted).
        PeakCase{
            "distance_to_stored_midpoint",
            {{"duration", 200}, {"heatmap", json::array({entry(0, 10, 0.9), entry(35, 45, 0.8), entry(40, 50, 0.7)})}},
            3,
            30,
            {{0, 30}, {30, 60}}},
        PeakCase{"start_of_video", {{"duration", 200}, {"heatmap", json::array({entry(0, 6, 1)})}}, 1, 30, {{0, 30}}},
        PeakCase{"end_of_video_slides_back",
                 {{"duration", 200}, {"heatmap", json::array({entry(190, 200, 1)})}},
                 1,
                 30,
                 {{170, 200}}},
        PeakCase{"shorter_than_clip_heatmap",
                 {{"duration", 20}, {"heatmap", json::array({entry(8, 12, 1)})}},
                 1,
                 30,
                 {{0, 20}}},
        PeakCase{"shorter_than_clip_even_split", {{"duration", 20}}, 1, 30, {{0, 20}}},
        PeakCase{"fewer_peaks_than_asked",
                 {{"duration", 300},
                  {"heatmap", json::array({entry(100, 110, 0.9), entry(90, 100, 0.8), entry(110, 120, 0.7)})}},
                 3,
                 30,
                 {{90, 120}}},
        PeakCase{"even_split_overlaps", {{"duration", 100}}, 3, 30, {{10, 40}, {35, 65}, {60, 90}}},
        PeakCase{"no_duration_even_split", json::object(), 3, 30, {{0, 0}, {0, 0}, {0, 0}}},
        PeakCase{"no_duration_heatmap",
                 {{"heatmap", json::array({entry(100, 110, 0.9), entry(200, 210, 0.8)})}},
                 2,
                 30,
                 {{0, 0}, {0, 0}}},
        PeakCase{"duration_as_text_is_absent", {{"duration", "100"}}, 1, 30, {{0, 0}}},
        PeakCase{"document_not_object", json::array({1, 2}), 2, 10, {{0, 0}, {0, 0}}},
        // Integer and float forms of the same numbers read alike.
        PeakCase{"integer_and_float_numbers",
                 {{"duration", 200U},
                  {"heatmap", json::array({json{{"start_time", -10}, {"end_time", 30U}, {"value", 2}}})}},
                 1,
                 30,
                 {{0, 30}}},
        PeakCase{"ordered_by_start_when_best_is_late",
                 {{"duration", 300},
                  {"heatmap", json::array({entry(20, 30, 0.1), entry(250, 260, 0.9), entry(120, 130, 0.5)})}},
                 3,
                 30,
                 {{10, 40}, {110, 140}, {240, 270}}},
        // The walk stops at count; later entries are not visited.
        PeakCase{"stops_at_count",
                 {{"duration", 300},
                  {"heatmap", json::array({entry(20, 30, 0.1), entry(250, 260, 0.9), entry(120, 130, 0.5)})}},
                 2,
                 30,
                 {{110, 140}, {240, 270}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Centre 10 of 10 sits at 100*10/11, about 90.9, so the range starts 15 earlier. Unlike the
// heatmap case, the end is cut at 100 instead of the range sliding back, so this range is shorter
// than 30. Starts must still rise strictly.
TEST(FindPeaksEvenSplit, TenthRangeNearTheEndIsCutAtTheEnd) {
    const auto ranges = find_peaks(json{{"duration", 100}}, 10, 30);
    ASSERT_EQ(ranges.size(), 10U);
    EXPECT_DOUBLE_EQ(ranges.back().start, 100.0 * 10 / 11 - 15);
    EXPECT_DOUBLE_EQ(ranges.back().end, 100);
    for (std::size_t i = 1; i < ranges.size(); ++i) EXPECT_LT(ranges[i - 1].start, ranges[i].start);
}

// Only objects with numeric start_time, end_time and value survive. A single object or a null in
// place of an array yields nothing.
TEST(HeatmapEntries, KeepsUsableElementsInArrayOrder) {
    const auto entries = heatmap_entries(kMixedHeatmap);
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].start_time, 100);
    EXPECT_EQ(entries[0].value, 0.5);
    EXPECT_EQ(entries[1].end_time, 160);
    EXPECT_TRUE(heatmap_entries(json{{"start_time", 1}}).empty());
    EXPECT_TRUE(heatmap_entries(json()).empty());
}

}  // namespace
}  // namespace orvel
