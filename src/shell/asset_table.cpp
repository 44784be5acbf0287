#include "shell/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace orvel::shell {

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view path) {
    if (path.empty() || path == "/") path = "/index.html";
    for (const auto& a : table) {
        if (a.path == path) return &a;
    }
    return nullptr;
}

Result<std::string> decompress_asset(const EmbeddedAsset& asset) {
    std::string out(asset.size, '\0');
    std::size_t size = out.size();
    const auto r = BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &size,
                                           reinterpret_cast<uint8_t*>(out.data()));
    if (r != BROTLI_DECODER_RESULT_SUCCESS || size != asset.size)
        return err("embedded file " + std::string(asset.path) + " does not decompress");
    return out;
}

std::string_view mime_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".wasm", "application/wasm"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "application/octet-stream";
    std::string ext(path.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [e, type] : kTypes) {
        if (e == ext) return type;
    }
    return "application/octet-stream";
}

}  // namespace orvel::shell
