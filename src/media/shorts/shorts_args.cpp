#include "media/shorts/shorts_args.hpp"

#include "media/shorts/ffmpeg_seconds.hpp"

namespace orvel {

namespace {

void append(std::vector<std::string>& args, std::initializer_list<std::string> more) { args.insert(args.end(), more); }

// The URL comes from outside: "--" ends option parsing, so a URL beginning with "-" is
// never read as an option.
void append_cookies_and_url(std::vector<std::string>& args, const std::string& cookies_browser,
                            const std::string& url) {
    if (!cookies_browser.empty()) append(args, {"--cookies-from-browser", cookies_browser});
    append(args, {"--", url});
}

const char* const kSourceFormat =
    "bv*[height<=720][protocol^=https]+ba[protocol^=https]/b[height<=720][protocol^=https]/bv*[height<=720]+ba/"
    "b[height<=720]/b";

// Both layouts end with square pixels: without setsar the even-width crop and the scaled
// overlay leave a sample aspect a hair off 1:1, and players then rescale the 1080x1920 frame.
// The crop takes 9:16 from whichever side is too long: the width of a wide frame, the
// height of one taller than 9:16 (a phone's screen recording), which a crop to the full
// height would ask to be wider than it is.
const char* const kCentreCrop = "crop=w='min(iw,ih*9/16)':h='min(ih,iw*16/9)',scale=1080:1920:flags=lanczos,setsar=1";
const char* const kBlurredBackground =
    "[0:v]split[bg][fg];[bg]scale=1080:1920:force_original_aspect_ratio=increase,crop=1080:1920,gblur=sigma=20[bg];"
    "[fg]scale=1080:1920:force_original_aspect_ratio=decrease[fg];[bg][fg]overlay=(W-w)/2:(H-h)/2,setsar=1";

}  // namespace

ClipLayout clip_layout(const std::string& crop_mode) {
    return crop_mode == "blur" ? ClipLayout::blurred_background : ClipLayout::centre_crop;
}

std::vector<std::string> source_download_args(const std::string& ffmpeg_dir, const std::string& source_path,
                                              const std::string& cookies_browser, const std::string& url) {
    std::vector<std::string> args{
        "--no-playlist",
        "--newline",
        "--no-color",
        "--no-mtime",
        "--encoding",
        "utf-8",
        "--windows-filenames",
        "--ffmpeg-location",
        ffmpeg_dir,
        "--extractor-args",
        "youtube:player_client=web_safari,web,mweb,android_vr",
        "-f",
        kSourceFormat,
        "--merge-output-format",
        "mp4",
        "-o",
        source_path,
    };
    append_cookies_and_url(args, cookies_browser, url);
    return args;
}

std::vector<std::string> clip_args(const ClipRange& range, const std::string& source_path, ClipLayout layout,
                                   const std::string& clip_path) {
    std::vector<std::string> args{
        "-y", "-ss", ffmpeg_seconds(range.start), "-t", ffmpeg_seconds(range.end - range.start), "-i", source_path,
    };
    if (layout == ClipLayout::blurred_background) {
        append(args, {"-filter_complex", kBlurredBackground});
    } else {
        append(args, {"-vf", kCentreCrop});
    }
    append(args, {"-c:v", "libx264", "-preset", "fast", "-crf", "21", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a",
                  "128k", "-movflags", "+faststart", clip_path});
    return args;
}

}  // namespace orvel
