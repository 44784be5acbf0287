// What a retry takes over from the folder its request keeps, with Debian's yt-dlp, ffmpeg
// and ffprobe on loopback media: yt-dlp's partial downloads and the files a failed delivery
// kept back, nothing else. A finished piece that yt-dlp's merge could not read is fetched
// again; a kept download of a title the site has since changed is neither saved nor a
// clash; what a run left among the finished files goes.

#include <map>
#include <mutex>

#include "media/download/job_folder.hpp"
#include "media/real_tools.hpp"
#include "support/described_format.hpp"
#include "support/small_tmpfs.hpp"

namespace orvel {
namespace {

using nlohmann::json;

class RealTakeOver : public RealTools {
protected:
    void SetUp() override {
        RealTools::SetUp();
        testing::write_file(served / "ko.srt", "1\n00:00:00,000 --> 00:00:01,000\n안녕하세요\n");
    }
    // Korean subtitles, which yt-dlp fetches anew on every run, beside a kept download too.
    json with_subtitles(json d) const {
        d["subtitles"] = {{"ko", {{{"ext", "srt"}, {"url", url("ko.srt")}}}}};
        return d;
    }
    DownloadOptions subtitled(const std::string& format_id, const fs::path& dir) const {
        auto o = options(format_id);
        o.subtitles_enabled = true;
        o.subtitle_langs = "ko";
        o.output_dir = dir.string();
        return o;
    }
    void make(const fs::path& file, std::vector<std::string> args) {
        args.insert(args.begin(), {"-v", "error"});
        args.push_back(file.string());
        auto made = testing::run_tool("/usr/bin/ffmpeg", args);
        ASSERT_EQ(made.status.code, 0) << made.err;
    }
    static std::vector<std::string> names_in(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Whether every frame and sound packet of `file` decodes, to its end.
    static std::string decode_errors(const fs::path& file) {
        auto decoded =
            testing::run_tool("/usr/bin/ffmpeg", {"-v", "error", "-xerror", "-i", file.string(), "-f", "null", "-"});
        return decoded.status.code == 0 ? decoded.err : "exit " + std::to_string(decoded.status.code) + decoded.err;
    }
    void remove_job_folders() {
        for (const auto& e : fs::directory_iterator(tools.dir / "tmp")) fs::remove_all(e.path());
    }
};

// A site's separate picture and sound, one of them sent once without a length and cut
// short: yt-dlp takes the piece as whole, and its merge (or its MP3 conversion) cannot read
// it. Served whole again, the retry fetches that piece anew and answers "ok" with a file
// that decodes to its end.
TEST_F(RealTakeOver, AFormatCutShortOnceIsFetchedAgain) {
    // Their index after their data, as an MP4 is written unless asked otherwise: a cut
    // leaves none.
    make(tools.dir / "v.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=15", "-t", "3", "-c:v", "libx264",
                               "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    make(tools.dir / "a.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "3", "-c:a", "aac"});
    std::mutex sent_lock;
    std::map<std::string, int> sent;  // requests answered, by file
    std::string cut_short;            // the file whose first answer stops half-way
    for (const char* name : {"v.mp4", "a.m4a"}) {
        const std::string body = testing::read_file(tools.dir / name);
        server.Get("/" + std::string(name), [&, body, name](const httplib::Request&, httplib::Response& res) {
            std::size_t end = body.size();
            {
                std::lock_guard hold(sent_lock);
                if (sent[name]++ == 0 && cut_short == name) end = body.size() / 2;
            }
            res.set_chunked_content_provider("video/mp4", [&body, end](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= end) {
                    sink.done();
                } else {
                    sink.write(body.data() + offset, std::min<std::size_t>(16 * 1024, end - offset));
                }
                return true;
            });
        });
    }
    json d = described_video("clip", "v.mp4");
    d.erase("url");
    d["formats"] = {testing::described_format("v", url("v.mp4"), "mp4", 160, 120),
                    testing::described_format("a", url("a.m4a"), "m4a")};
    describe(d);
    const char* unreadable = "Invalid data found when processing input";
    const struct {
        const char* format_id;
        const char* cut;
        const char* made;
        const char* says;  // yt-dlp, of the piece it cannot read
    } cases[] = {{"mp4-best", "v.mp4", "clip.mp4", unreadable},
                 {"mp4-best", "a.m4a", "clip.mp4", unreadable},
                 {"mp3", "a.m4a", "clip.mp3", "unable to obtain file audio codec with ffprobe"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format_id) + ", " + c.cut + " cut short");
        fs::remove_all(out);
        remove_job_folders();
        {
            std::lock_guard hold(sent_lock);
            sent.clear();
            cut_short = c.cut;
        }
        auto r = download_video(app, options(c.format_id));
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find("ERROR: Postprocessing: "), std::string::npos) << r.error();
        EXPECT_NE(r.error().find(c.says), std::string::npos) << r.error();
        EXPECT_TRUE(!fs::exists(out) || files_in_out().empty());
        ASSERT_FALSE(job_folder().empty()) << "kept for the retry";

        r = download_video(app, options(c.format_id));
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(files_in_out(), std::vector<std::string>{c.made});
        EXPECT_NEAR(length_of(out / c.made), 3, 0.2);
        EXPECT_EQ(decode_errors(out / c.made), "");
        std::lock_guard hold(sent_lock);
        EXPECT_EQ(sent[c.cut], 2) << "fetched again";
    }
}

// A download kept back because the save folder was full or held the user's own file of its
// name. Retried after the site renamed the video, only the new file is saved, beside the
// user's own files, and the old one is no clash; retried as it was once there is room or
// the name is free, the kept file is saved with its subtitles and nothing is fetched again.
TEST_F(RealTakeOver, AKeptDownloadRetried) {
    const testing::SmallTmpfs disk("4m");
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const fs::path saved = disk.path() / "videos";
    const std::string source = testing::read_file(served / "clip.mp4");
    const auto video = static_cast<std::uintmax_t>(source.size());
    const std::vector<std::string> as_it_was = {"mine.txt", "제목A.ko.srt", "제목A.mp4"};
    const struct {
        const char* what;
        bool full;  // else the user's own 제목A.mp4
        const char* retitled;
        std::vector<std::string> saved;
    } cases[] = {
        {"a full folder, then the video renamed", true, "제목B", {"mine.txt", "제목B.ko.srt", "제목B.mp4"}},
        {"a name taken, then the video renamed",
         false,
         "제목B",
         {"mine.txt", "제목A.mp4", "제목B.ko.srt", "제목B.mp4"}},
        {"a full folder, then room made", true, "제목A", as_it_was},
        {"a name taken, then the user's file moved away", false, "제목A", as_it_was},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(disk.path() / "filler");
        fs::remove_all(saved);
        remove_job_folders();
        testing::write_file(saved / "mine.txt", "the user's own");
        const DownloadOptions o = subtitled("mp4-480", saved);
        describe(with_subtitles(described_video("제목A", "clip.mp4")));
        if (c.full) {
            disk.fill_leaving(video / 2);
        } else {
            testing::write_file(saved / "제목A.mp4", "the user's own");
        }
        auto r = download_video(app, o);
        if (c.full) {
            EXPECT_EQ(r ? "ok" : r.error(),
                      "받은 파일을 저장 폴더로 옮기지 못해 저장 폴더는 받기 전 그대로입니다. 저장 폴더에 남은 공간이 "
                      "없습니다: " +
                          saved.string() + " (No space left on device (os error 28))");
            // Room for one video, not for two.
            fs::remove(disk.path() / "filler");
            disk.fill_leaving(video + video / 2);
        } else {
            EXPECT_EQ(r ? "ok" : r.error(), already_there(saved / "제목A.mp4"));
            if (std::string(c.retitled) == "제목A") fs::remove(saved / "제목A.mp4");
        }
        describe(with_subtitles(described_video(c.retitled, "clip.mp4")));
        const int before = requests_for("/clip.mp4");
        r = download_video(app, o);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(names_in(saved), c.saved);
        EXPECT_EQ(testing::read_file(saved / (std::string(c.retitled) + ".mp4")), source);
        EXPECT_EQ(requests_for("/clip.mp4") > before, std::string(c.retitled) != "제목A");
        EXPECT_EQ(testing::read_file(saved / "mine.txt"), "the user's own");
        if (!c.full && std::string(c.retitled) != "제목A") {
            EXPECT_EQ(testing::read_file(saved / "제목A.mp4"), "the user's own");
        }
        EXPECT_TRUE(job_folder().empty());
    }
}

// What a run that was killed left among the finished files of the request's folder: a file
// under the video's own name (another video here, which nothing read back), a conversion's
// partial file of another video of the post. The retry's conversion fails, and the download
// it saves in its place is the one it fetched, with its subtitles and nothing else.
TEST_F(RealTakeOver, WhatAKilledRunLeftAmongTheFinishedFilesIsNotTakenOver) {
    make(tools.dir / "other.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=15", "-t", "2", "-c:v", "libx264",
                                   "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    // An ffmpeg whose conversions fail; yt-dlp's own calls run as ever.
    fs::remove(bins / "ffmpeg");
    testing::write_file(bins / "ffmpeg",
                        "#!/bin/sh\nfor a; do last=$a; done\ncase \"$last\" in *.gif.part|*.mov.part) echo 'Conversion "
                        "failed on purpose' >&2; exit 1 ;; esac\nexec /usr/bin/ffmpeg \"$@\"\n",
                        true);
    describe(with_subtitles(described_video("clip", "clip.mp4")));
    const std::string source = testing::read_file(served / "clip.mp4");
    const struct {
        const char* format_id;
        const char* answer;
    } cases[] = {{"gif", "GIF 변환 실패: Conversion failed on purpose"},
                 {"premiere-480", "ProRes 변환 실패 (원본 파일은 그대로 남아 있음): Conversion failed on purpose"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format_id);
        fs::remove_all(out);
        const DownloadOptions o = subtitled(c.format_id, out);
        const fs::path job = job_folder_path(app.temp_dir, o);
        for (const fs::path& dir : {job, job / kJobOutputDir, job / kJobWorkDir}) {
            fs::create_directories(dir);
            fs::permissions(dir, fs::perms::owner_all);
        }
        fs::copy_file(tools.dir / "other.mp4", job / kJobOutputDir / "clip.mp4");
        for (const char* part : {"second video.gif.part", "second video.mov.part"})
            testing::write_file(job / kJobOutputDir / part, "a conversion stopped part-way");
        const int before = requests_for("/clip.mp4");
        auto r = download_video(app, o);
        EXPECT_EQ(r ? "ok" : r.error(), c.answer);
        EXPECT_EQ(files_in_out(), (std::vector<std::string>{"clip.ko.srt", "clip.mp4"}));
        EXPECT_EQ(testing::read_file(out / "clip.mp4"), source);
        EXPECT_GT(requests_for("/clip.mp4"), before);
        EXPECT_TRUE(job_folder().empty());
    }
}

}  // namespace
}  // namespace orvel
