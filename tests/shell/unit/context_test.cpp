#include "shell/context.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvel::shell {
namespace {

TEST(Context, BuildsFromTheBuiltInConfiguration) {
    auto c = build_context(embedded_assets());
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(c->package_version.major, 1u);
    EXPECT_EQ(c->package_version.minor, 0u);
    EXPECT_EQ(c->package_version.patch, 2u);
    EXPECT_TRUE(c->package_version.pre.empty());
    EXPECT_EQ(c->window->label, "main");
    EXPECT_EQ(c->window->title, "Orvel 유튜브 다운로더");
    EXPECT_EQ(c->window->width, 760);
    EXPECT_EQ(c->window->height, 920);
    EXPECT_EQ(start_url(*c), "orvel://localhost/index.html");
    EXPECT_EQ(c->permissions.grants.size(), 115u);
}

TEST(Context, RefusesAPageWithoutItsStartPage) {
    EXPECT_FALSE(build_context({}).ok());
}

TEST(Icon, IsTheDecodedPixelsOfTheCommittedPicture) {
    GError* error = nullptr;
    GdkPixbuf* pix = gdk_pixbuf_new_from_file(ORVEL_ICON_PNG, &error);
    ASSERT_NE(pix, nullptr) << (error ? error->message : "");
    ASSERT_EQ(gdk_pixbuf_get_width(pix), kIconSize);
    const int stride = gdk_pixbuf_get_rowstride(pix);
    std::string decoded;
    for (int y = 0; y < kIconSize; ++y)
        decoded.append(reinterpret_cast<const char*>(gdk_pixbuf_read_pixels(pix)) + y * stride, kIconSize * 4);
    g_object_unref(pix);
    const auto raw = icon_rgba();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw.data()), raw.size()), decoded);
    // Rounded corners: the corner pixels are transparent, the middle is opaque.
    EXPECT_EQ(raw[3], 0);
    EXPECT_EQ(raw[(16 * 32 + 2) * 4 + 3], 255);
}

struct Rgba {
    int r, g, b, a;
};

Rgba icon_pixel(int x, int y) {
    const auto raw = icon_rgba();
    const auto* p = raw.data() + (y * kIconSize + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

bool is_white(const Rgba& p) { return p.a == 255 && std::min({p.r, p.g, p.b}) >= 240; }

TEST(Icon, IsARoundedPinkSquareWithAWhiteTriangleDown) {
    int transparent = 0, partial = 0;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            const int a = icon_pixel(x, y).a;
            if (a == 255) continue;
            (a == 0 ? transparent : partial)++;
            // Only the corners fade: near a side and near the top or bottom at once.
            const int from_side = std::min(x, kIconSize - 1 - x), from_end = std::min(y, kIconSize - 1 - y);
            EXPECT_TRUE(from_side < 12 && from_end < 12) << "pixel " << x << "," << y << " alpha " << a;
        }
    EXPECT_EQ(transparent, 16);
    EXPECT_EQ(partial, 96);

    // The white rows: from row 12, 16 wide there, 12 rows, narrowing, centred.
    std::vector<int> rows, widths;
    for (int y = 0; y < kIconSize; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < kIconSize; ++x)
            if (is_white(icon_pixel(x, y))) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        rows.push_back(y);
        widths.push_back(last - first + 1);
        EXPECT_EQ(first + last, kIconSize - 1) << "row " << y << " is not centred";
    }
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows.front(), 12);
    EXPECT_EQ(rows.back(), 23);
    EXPECT_EQ(widths.front(), 16);
    EXPECT_TRUE(std::is_sorted(widths.rbegin(), widths.rend())) << "the triangle does not narrow downwards";

    // Light pink at the top, deep pink at the bottom, darkest towards the bottom left.
    const auto brightness = [](const Rgba& p) { return p.r + p.g + p.b; };
    const Rgba top = icon_pixel(16, 2), bottom = icon_pixel(16, 29);
    EXPECT_GT(top.r, top.g);
    EXPECT_GT(bottom.r, bottom.g);
    EXPECT_GT(brightness(top), brightness(bottom) + 150);
    EXPECT_LT(brightness(icon_pixel(4, 27)), brightness(icon_pixel(27, 27)));
}

}  // namespace
}  // namespace orvel::shell
