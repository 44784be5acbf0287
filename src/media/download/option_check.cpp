#include "media/download/option_check.hpp"

#include <optional>
#include <string>

#include "base/subprocess.hpp"
#include "base/text.hpp"

namespace orvel {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits, optionally a point and more digits: nothing else reaches yt-dlp as a number.
std::optional<double> plain_decimal(std::string_view s) {
    std::size_t i = 0;
    double value = 0;
    while (i < s.size() && is_digit(s[i])) value = value * 10 + (s[i++] - '0');
    if (i == 0) return std::nullopt;
    if (i < s.size() && s[i] == '.') {
        double scale = 0.1;
        if (++i == s.size()) return std::nullopt;
        for (; i < s.size() && is_digit(s[i]); ++i, scale /= 10) value += (s[i] - '0') * scale;
    }
    if (i != s.size()) return std::nullopt;
    return value;
}

}  // namespace

Status check_rate_limit(const DownloadOptions& opts) {
    std::string_view rate = text::trim(opts.rate_limit);
    if (rate.empty()) return {};
    // Refused as every argument holding one is.
    if (holds_nul(rate)) return err(std::string(kNulArgumentText));
    double unit = 1024.0 * 1024;  // what the page's field means: megabytes a second
    switch (rate.back()) {
        case 'K':
            unit = 1024;
            break;
        case 'G':
            unit = 1024.0 * 1024 * 1024;
            break;
        default:
            break;
    }
    if (rate.back() == 'K' || rate.back() == 'M' || rate.back() == 'G') rate.remove_suffix(1);
    const auto amount = plain_decimal(rate);
    // yt-dlp rounds half a byte to none.
    if (!amount || !(*amount * unit > 0.5)) return err(std::string(kRateLimitRefusal));
    return {};
}

Status check_gif_settings(const DownloadOptions& opts) {
    if (opts.format_id != "gif") return {};
    // A GIF counts each frame's delay in hundredths of a second and players show delays
    // under two hundredths at a tenth: past 50 fps a GIF plays slower than its source, far
    // past it for minutes. 30 fps keeps every delay at three or four hundredths.
    if (opts.gif_fps != 0 && (opts.gif_fps < kGifFpsMin || opts.gif_fps > kGifFpsMax)) {
        return err("GIF 프레임 속도(FPS)는 " + std::to_string(kGifFpsMin) + "에서 " + std::to_string(kGifFpsMax) +
                   " 사이로 지정해주세요 (지정한 값: " + std::to_string(opts.gif_fps) +
                   "). GIF는 프레임 간격을 1/100초 단위로 적어, 더 빠른 GIF는 원본보다 느리게 재생됩니다.");
    }
    // The source is at most 720 lines high, 1280 pixels wide at 16:9: a wider GIF only
    // stretches it, and a narrower one than 120 shows nothing legible.
    if (opts.gif_width != 0 && (opts.gif_width < kGifWidthMin || opts.gif_width > kGifWidthMax)) {
        return err("GIF 너비는 " + std::to_string(kGifWidthMin) + "에서 " + std::to_string(kGifWidthMax) +
                   " 픽셀 사이로 지정해주세요 (지정한 값: " + std::to_string(opts.gif_width) + ").");
    }
    return {};
}

}  // namespace orvel
