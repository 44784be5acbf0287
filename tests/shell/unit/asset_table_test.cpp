#include "shell/asset_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/temp_dir.hpp"

namespace orvel::shell {
namespace {

namespace fs = std::filesystem;

TEST(AssetTable, ServesEveryFileOfThePageByteForByte) {
    const fs::path dist = ORVEL_UI_DIST;
    std::set<std::string> on_disk;
    for (const auto& e : fs::recursive_directory_iterator(dist)) {
        if (!e.is_regular_file()) continue;
        const std::string key = "/" + fs::relative(e.path(), dist).generic_string();
        on_disk.insert(key);
        const EmbeddedAsset* asset = find_asset(embedded_assets(), key);
        ASSERT_NE(asset, nullptr) << key;
        auto data = decompress_asset(*asset);
        ASSERT_TRUE(data.ok()) << data.error();
        EXPECT_EQ(*data, testing::read_file(e.path())) << key;
        EXPECT_LT(asset->brotli.size(), asset->size + 16) << key;
    }
    std::set<std::string> embedded;
    for (const auto& a : embedded_assets()) embedded.insert(std::string(a.path));
    EXPECT_EQ(embedded, on_disk);
}

TEST(AssetTable, TheRootIsTheIndexAndUnknownPathsAreMissing) {
    const auto* index = find_asset(embedded_assets(), "/index.html");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(find_asset(embedded_assets(), "/"), index);
    EXPECT_EQ(find_asset(embedded_assets(), ""), index);
    for (const char* path : {"/missing.html", "index.html", "/INDEX.HTML", "/index.html/", "/../index.html", "/assets"})
        EXPECT_EQ(find_asset(embedded_assets(), path), nullptr) << path;
}

TEST(AssetTable, ACorruptEntryFailsToDecompress) {
    const unsigned char junk[] = {0xff, 0xff, 0xff, 0xff, 0x01, 0x02};
    const EmbeddedAsset bad{"/bad.js", junk, 100};
    EXPECT_FALSE(decompress_asset(bad).ok());
    // A valid stream of another length is refused too: the table's size is part of the entry.
    const auto* index = find_asset(embedded_assets(), "/index.html");
    ASSERT_NE(index, nullptr);
    EXPECT_FALSE(decompress_asset(EmbeddedAsset{"/index.html", index->brotli, index->size + 1}).ok());
}

TEST(MimeTypes, ByExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/index-4f3a.js", "text/javascript; charset=utf-8"},
        {"/assets/index-4f3a.css", "text/css; charset=utf-8"},
        {"/favicon.svg", "image/svg+xml"},
        {"/favicon.ico", "image/x-icon"},
        {"/logo.PNG", "image/png"},
        {"/font.woff2", "font/woff2"},
        {"/data.json", "application/json"},
        {"/README", "application/octet-stream"},
        {"/a.dir/README", "application/octet-stream"},
        {"/x.unknown", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for(path), type) << path;
}

}  // namespace
}  // namespace orvel::shell
