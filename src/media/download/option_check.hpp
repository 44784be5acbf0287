#pragma once
// Options no run can make good, refused before anything runs: a speed limit yt-dlp cannot
// take, GIF settings no player shows as asked.

#include <cstdint>

#include "base/result.hpp"
#include "wire/records.hpp"

namespace orvel {

// The page's own rule and words, for every caller: yt-dlp takes the rate in whole bytes a
// second, so "0", a rate that rounds to none, or anything but a decimal number with an
// optional capital K, M or G fails it part-way (with "float division by zero" for "0").
inline constexpr std::string_view kRateLimitRefusal = "속도 제한은 0보다 큰 숫자(MB/s)로 입력해주세요 (예: 5)";
Status check_rate_limit(const DownloadOptions& opts);

// The bounds of the page's GIF fields; 0 stands for the default (15 fps, 480 px).
inline constexpr std::uint32_t kGifFpsMin = 5, kGifFpsMax = 30;
inline constexpr std::uint32_t kGifWidthMin = 120, kGifWidthMax = 1280;
// For the "gif" kind only: the others never read the GIF fields.
Status check_gif_settings(const DownloadOptions& opts);

}  // namespace orvel
