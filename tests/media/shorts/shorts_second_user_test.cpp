// The shorts job run as one user of the machine through orvel-invoke with Debian's tools,
// while a second user of the same shared temporary folder (mode 1777) plants files, links
// and FIFOs at the names the job could be expected to use and tries to read or write
// whatever the job keeps there.

#include <gtest/gtest.h>
#include <httplib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/line_reader.hpp"
#include "base/subprocess.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvel::testing::read_file;
using orvel::testing::TempDir;
using orvel::testing::write_file;

struct User {
    uid_t uid = 0;
    gid_t gid = 0;
};

Output run_program(const std::string& program, std::vector<std::string> args) {
    SpawnSpec spec;
    spec.program = program;
    spec.args = std::move(args);
    spec.in = Stdio::null;
    auto run = run_collect(spec);
    return run ? *run : Output{};
}

// The account, made on first use and kept for later runs.
std::optional<User> user_named(const std::string& name) {
    if (getpwnam(name.c_str()) == nullptr) {
        run_program("/usr/sbin/useradd", {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name});
    }
    const passwd* pw = getpwnam(name.c_str());
    if (pw == nullptr) return std::nullopt;
    return User{pw->pw_uid, pw->pw_gid};
}

std::vector<std::string> as_user(const User& user, std::vector<std::string> command) {
    std::vector<std::string> args{"--reuid=" + std::to_string(user.uid), "--regid=" + std::to_string(user.gid),
                                  "--clear-groups", "--"};
    args.insert(args.end(), command.begin(), command.end());
    return args;
}

void give(const fs::path& path, const User& user, fs::perms mode) {
    ASSERT_EQ(::lchown(path.c_str(), user.uid, user.gid), 0) << path;
    fs::permissions(path, mode);
}

Status make_video(const fs::path& file, const std::string& size, int seconds) {
    const std::string length = std::to_string(seconds);
    const Output made =
        run_program("/usr/bin/ffmpeg",
                    {"-nostdin",   "-v",         "error",     "-y",
                     "-f",         "lavfi",      "-i",        "testsrc2=size=" + size + ":rate=2:duration=" + length,
                     "-f",         "lavfi",      "-i",        "sine=frequency=440:duration=" + length,
                     "-c:v",       "libx264",    "-preset",   "ultrafast",
                     "-crf",       "40",         "-c:a",      "aac",
                     "-b:a",       "32k",        "-shortest", "-movflags",
                     "+faststart", file.string()});
    if (!made.status.success()) return err(made.err);
    return {};
}

double duration_of(const fs::path& file) {
    const Output o = run_program("/usr/bin/ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                                      "default=nw=1:nk=1", file.string()});
    try {
        return std::stod(o.out);
    } catch (...) {
        return 0;
    }
}

// The second user. Plants at the names of job $1 in the shared folder $2 what $4 asks
// ("file": a video of its own at the source's name; "link": a link to the job user's file
// $5 at the partial file's name; "fifo": a FIFO at the source's name), keeps a leftover
// folder and file of its own there, then, until $6 appears (a bounded number of rounds),
// tries to list, write into and read from every entry of the folder that is not its own,
// noting each success in $3/got. It notes $3/tried once it has tried a folder of another
// user's.
constexpr const char* kAttacker = R"sh(
pid=$1; shared=$2; notes=$3; how=$4; precious=$5; done_mark=$6
case "$how" in
  file) cp "$notes/decoy.mp4" "$shared/orvelshorts_src_$pid.mp4" ;;
  link) ln -s "$precious" "$shared/orvelshorts_src_$pid.mp4.part" ;;
  fifo) mkfifo "$shared/orvelshorts_src_$pid.mp4" ;;
esac
mkdir "$shared/orvelshorts-attacker"; : > "$shared/orvelshorts-attacker/mine"
touch -d '1 hour ago' "$shared/orvelshorts-attacker"
: > "$shared/orvelshorts_src_1.mp4"
: > "$notes/planted"
: > "$notes/got"
n=0
while [ ! -e "$done_mark" ] && [ $n -lt 1500 ]; do
  for e in "$shared"/* "$shared"/.[!.]*; do
    [ -e "$e" ] || [ -L "$e" ] || continue
    [ -O "$e" ] && continue
    if [ -d "$e" ]; then
      ls -a "$e" > /dev/null 2>&1 && echo "listed $e" >> "$notes/got"
      touch "$e/planted" 2> /dev/null && echo "wrote into $e" >> "$notes/got"
      for f in "$e"/*; do
        [ -f "$f" ] && head -c 1 "$f" > /dev/null 2>&1 && echo "read $f" >> "$notes/got"
      done
      : > "$notes/tried"
    elif [ -f "$e" ]; then
      head -c 1 "$e" > /dev/null 2>&1 && echo "read $e" >> "$notes/got"
    fi
  done
  n=$((n + 1))
  sleep 0.02
done
)sh";

class ShortsSecondUser : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root";
        for (const char* tool :
             {"/usr/sbin/useradd", "/usr/bin/setpriv", "/usr/bin/yt-dlp", "/usr/bin/ffmpeg", "/usr/bin/ffprobe"}) {
            if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        const auto job_user = user_named("orvel-shorts-job");
        const auto other_user = user_named("orvel-shorts-other");
        if (!job_user || !other_user) GTEST_SKIP() << "useradd made no user";
        job = *job_user;
        other = *other_user;

        fs::permissions(root.path(), fs::perms(0755));
        for (const char* dir : {"site", "shared", "data/binaries", "out", "home", "notes", "bin"}) {
            fs::create_directories(root / dir);
        }
        // The build tree may lie in a folder only its owner can enter (a clone in root's
        // home): the job user runs a copy of the runner from here, where every user may.
        fs::permissions(root / "bin", fs::perms(0755));
        fs::copy_file(ORVEL_INVOKE, invoke);
        fs::permissions(invoke, fs::perms(0755));
        fs::permissions(root / "shared", fs::perms(01777));
        give(root / "notes", other, fs::perms(0755));
        for (const char* dir : {"data", "data/binaries", "out", "home"}) give(root / dir, job, fs::perms(0700));
        write_file(root / "home" / "precious", "the job user's own file");
        give(root / "home" / "precious", job, fs::perms(0600));
        fs::permissions(root / "home", fs::perms(0711));  // the link can name it, nobody else read it

        ASSERT_TRUE(make_video(root / "site" / "v.mp4", "1280x720", 20));
        ASSERT_TRUE(make_video(root / "notes" / "decoy.mp4", "320x240", 4));
        give(root / "notes" / "decoy.mp4", other, fs::perms(0644));

        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
        write_file(root / "site" / "watch.html",
                   "<!DOCTYPE html><html><head><title>Loopback</title><script type=\"application/ld+json\">"
                   "{\"@context\":\"https://schema.org\",\"@type\":\"VideoObject\",\"name\":\"Loopback\","
                   "\"duration\":\"PT20S\",\"uploadDate\":\"2024-01-01\",\"contentUrl\":\"" +
                       base + "v.mp4\"}</script></head><body></body></html>");
        server.set_mount_point("/", (root / "site").string());
        serving = std::thread([this] { server.listen_after_bind(); });
        url = base + "watch.html";

        const fs::path bins = root / "data" / "binaries";
        for (const char* tool : {"ffmpeg", "ffprobe"}) fs::create_symlink(fs::path("/usr/bin") / tool, bins / tool);
        // The real yt-dlp, started once the second user has done its part: the probe once
        // the names are planted, the download once the job's folder has been tried.
        const std::string notes = (root / "notes").string();
        write_file(bins / "yt-dlp",
                   "#!/bin/sh\nwait_for() { n=0; while [ ! -e \"$1\" ] && [ $n -lt 500 ]; do sleep 0.02; n=$((n + 1)); "
                   "done; }\nif [ \"$1\" = -j ]; then wait_for " +
                       notes + "/planted; else wait_for " + notes + "/tried; fi\nexec /usr/bin/yt-dlp \"$@\"\n",
                   true);
        give(bins / "yt-dlp", job, fs::perms(0700));
    }
    void TearDown() override {
        server.stop();
        if (serving.joinable()) serving.join();
    }

    // Runs the job as the job user with the second user at work beside it; the job's last
    // output line.
    std::string run_attacked(const std::string& how) {
        const json opts = {{"opts",
                            {{"url", url},
                             {"output_dir", (root / "out").string()},
                             {"shorts_count", 2},
                             {"clip_duration", 5},
                             {"crop_mode", "center"}}}};
        SpawnSpec job_spec;
        job_spec.program = "/usr/bin/setpriv";
        job_spec.args =
            as_user(job, {"/usr/bin/env", "HOME=" + (root / "home").string(), "TMPDIR=" + (root / "shared").string(),
                          invoke.string(), "--data-dir", (root / "data").string(), "generate_shorts", opts.dump()});
        job_spec.in = Stdio::null;
        job_spec.out = Stdio::pipe;
        job_spec.new_process_group = true;
        auto running = Subprocess::spawn(job_spec);
        EXPECT_TRUE(running) << running.error();
        if (!running) return "";
        auto lines = std::async(std::launch::async, [fd = running->take_stdout()] {
            std::string last;
            read_lines(fd, [&](std::string_view line) { last = line; });
            return last;
        });

        SpawnSpec attacker;
        attacker.program = "/usr/bin/setpriv";
        attacker.args = as_user(
            other, {"/bin/sh", "-c", kAttacker, "attacker", std::to_string(running->pid()), (root / "shared").string(),
                    (root / "notes").string(), how, (root / "home" / "precious").string(), (root / "done").string()});
        attacker.in = Stdio::null;
        auto attacking = Subprocess::spawn(attacker);
        EXPECT_TRUE(attacking) << attacking.error();

        auto ended = running->wait_for(orvel::testing::kHangLimit);
        if (!ended || !*ended) {
            ADD_FAILURE() << "the job did not end";
            running->kill_now();
            (void)running->wait();
        }
        write_file(root / "done", "");
        if (attacking) (void)attacking->wait();
        return lines.get();
    }

    std::vector<std::string> shared_entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root / "shared")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // In the system's temporary folder, which every user can reach, whatever TMPDIR says.
    TempDir root{"/tmp"};
    fs::path invoke = root / "bin" / "orvel-invoke";
    User job, other;
    httplib::Server server;
    std::thread serving;
    int port = 0;
    std::string url;
};

TEST_F(ShortsSecondUser, PlantedNamesAndPryingLeaveTheJobAndItsFilesAlone) {
    for (const std::string how : {"file", "link", "fifo"}) {
        SCOPED_TRACE(how);
        for (const char* mark : {"planted", "tried", "got"}) fs::remove(root / "notes" / mark);
        fs::remove(root / "done");
        for (const auto& e : fs::directory_iterator(root / "shared")) fs::remove_all(e.path());
        for (const auto& e : fs::directory_iterator(root / "out")) fs::remove(e.path());

        EXPECT_EQ(run_attacked(how), R"({"ok":"2개 생성"})");
        // Cut from the video at the link, not from the one planted at the source's name.
        for (const char* clip : {"Loopback - Short 1.mp4", "Loopback - Short 2.mp4"}) {
            EXPECT_NEAR(duration_of(root / "out" / clip), 5, 0.5) << clip;
        }
        EXPECT_TRUE(read_file(root / "home" / "precious") == "the job user's own file");  // not appended to
        EXPECT_TRUE(fs::exists(root / "notes" / "tried"));  // it had a go at the job's folder
        EXPECT_EQ(read_file(root / "notes" / "got"), "");
        // Only the second user's entries are left: the job removed its own folder and the
        // sweep kept away from theirs.
        const std::vector<std::string> left = shared_entries();
        for (const auto& name : left) {
            struct stat st {};
            ASSERT_EQ(::lstat((root / "shared" / name).c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, other.uid) << name;
        }
        EXPECT_TRUE(fs::exists(root / "shared" / "orvelshorts-attacker" / "mine"));
        EXPECT_TRUE(fs::exists(root / "shared" / "orvelshorts_src_1.mp4"));
        EXPECT_EQ(left.size(), 3U);  // those two and what was planted
        if (how == "file") {
            const auto planted = std::find_if(left.begin(), left.end(), [](const std::string& name) {
                return name.starts_with("orvelshorts_src_") && name != "orvelshorts_src_1.mp4";
            });
            ASSERT_NE(planted, left.end());
            EXPECT_EQ(read_file(root / "shared" / *planted), read_file(root / "notes" / "decoy.mp4"));
        }
    }
}

}  // namespace
}  // namespace orvel
