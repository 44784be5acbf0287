#pragma once
// The default window icon (also the tray icon): 32x32 RGBA pixels in row order from the
// top, decoded from icons/32x32.png at build time.

#include <cstddef>
#include <span>

namespace orvel::shell {

inline constexpr int kIconSize = 32;
inline constexpr std::size_t kIconBytes = kIconSize * kIconSize * 4;

std::span<const unsigned char, kIconBytes> icon_rgba();

}  // namespace orvel::shell
