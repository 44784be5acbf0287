#include "shell/context.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace orvel::shell
