#pragma once
// The `download_video` command: one yt-dlp run, then the ProRes or GIF conversion its
// kind asks for.

#include <string>

#include "app/app_handle.hpp"
#include "base/result.hpp"
#include "wire/records.hpp"

namespace orvel {

inline constexpr std::string_view kPremiereSplitRefusal =
    "Premiere 편집용 형식은 챕터별 분할과 함께 쓸 수 없습니다. 챕터 분할을 끄거나 MP4 형식을 사용해주세요.";

// The chapters would stay MP4 files beside the GIF, which is made of the whole video.
inline constexpr std::string_view kGifSplitRefusal =
    "GIF 형식은 챕터별 분할과 함께 쓸 수 없습니다. 챕터 분할을 끄거나 MP4 형식을 사용해주세요.";

// A cut is one stretch of the video; chapters are stretches of the whole.
inline constexpr std::string_view kCutSplitRefusal =
    "구간 자르기는 챕터별 분할과 함께 쓸 수 없습니다. 챕터 분할을 끄거나 구간 자르기를 비워주세요.";

Result<std::string> download_video(const AppHandle& app, const DownloadOptions& opts);

}  // namespace orvel
