#include "tools/finalize_binary.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "support/temp_dir.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(FinalizeMacBinary, LinuxSetsTheModeOnly) {
    testing::TempDir dir;
    const auto tool = dir / "ffmpeg.bin.tmp";
    testing::write_file(tool, "x");
    ::chmod(tool.c_str(), 0600);
    const auto log = dir / "log";
    ScopedEnv path("PATH", std::string(ORVEL_FIXTURES) + "/mac_tools");
    ScopedEnv logged("FAKE_TOOL_LOG", log.string());
    ASSERT_TRUE(finalize_mac_binary(os_profile(Os::linux), tool).ok());
    EXPECT_EQ(mode_of(tool), 0755u);
    EXPECT_FALSE(fs::exists(log)) << "no system tool runs on Linux";

    auto r = finalize_mac_binary(os_profile(Os::linux), dir / "missing");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "실행권한 설정 실패: No such file or directory (os error 2)");
}

TEST(FinalizeMacBinary, MacosClearsQuarantineAndSigns) {
    struct Case {
        const char* what;
        const char* xattr_stderr;
        const char* xattr_exit;
        const char* codesign_stderr;
        const char* codesign_exit;
        std::string error;  // empty: success
        bool codesign_runs;
    };
    const std::vector<Case> cases = {
        {"both succeed", "", "0", "", "0", "", true},
        {"no quarantine mark", "xattr: No such xattr: com.apple.quarantine", "1", "", "0", "", true},
        {"xattr fails otherwise", "  xattr: [Errno 13] Permission denied  ", "1", "", "0",
         "quarantine 제거 실패: xattr: [Errno 13] Permission denied", false},
        {"codesign fails", "", "0", "\n  /x: is already signed \xff\n", "1",
         "ad-hoc 서명 실패: /x: is already signed \xef\xbf\xbd", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        const auto tool = dir / "yt-dlp.tmp";
        testing::write_file(tool, "x");
        const auto log = dir / "log";
        ScopedEnv path("PATH", std::string(ORVEL_FIXTURES) + "/mac_tools");
        ScopedEnv logged("FAKE_TOOL_LOG", log.string());
        ScopedEnv e1("FAKE_XATTR_STDERR", c.xattr_stderr), e2("FAKE_XATTR_EXIT", c.xattr_exit);
        ScopedEnv e3("FAKE_CODESIGN_STDERR", c.codesign_stderr), e4("FAKE_CODESIGN_EXIT", c.codesign_exit);

        auto r = finalize_mac_binary(os_profile(Os::macos), tool);
        EXPECT_EQ(r.ok() ? "" : r.error(), c.error);
        EXPECT_EQ(mode_of(tool), 0755u);
        std::string expected_log = "xattr -dr com.apple.quarantine " + tool.string() + "\n";
        if (c.codesign_runs) expected_log += "codesign --force --sign - " + tool.string() + "\n";
        EXPECT_EQ(testing::read_file(log), expected_log);
    }
}

TEST(FinalizeMacBinary, MacosToolsThatCannotStart) {
    testing::TempDir dir, empty_bin, only_xattr;
    const auto tool = dir / "ffprobe.bin.tmp";
    testing::write_file(tool, "x");
    {
        ScopedEnv path("PATH", empty_bin.path().string());
        auto r = finalize_mac_binary(os_profile(Os::macos), tool);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "xattr 실행 실패: No such file or directory (os error 2)");
    }
    fs::copy(std::string(ORVEL_FIXTURES) + "/mac_tools/xattr", only_xattr / "xattr");
    ScopedEnv path("PATH", only_xattr.path().string());
    auto r = finalize_mac_binary(os_profile(Os::macos), tool);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "codesign 실행 실패: No such file or directory (os error 2)");
}

// The folder stays locked while these run, so one that hangs is stopped at its limit.
TEST(FinalizeMacBinary, MacosToolsThatHangAreStopped) {
    using namespace std::chrono_literals;
    // One that ends on the terminate signal, and one that ignores it and is killed.
    for (const std::string hang : {"exec /bin/sleep 300", "trap '' TERM; while :; do /bin/sleep 1; done"})
        for (const std::string hung : {"xattr", "codesign"}) {
            SCOPED_TRACE(hung + ": " + hang);
            testing::TempDir dir, bin;
            const auto tool = dir / "yt-dlp.tmp";
            testing::write_file(tool, "x");
            for (const std::string other : {"xattr", "codesign"})
                if (other != hung) fs::copy(std::string(ORVEL_FIXTURES) + "/mac_tools/" + other, bin / other);
            testing::write_file(bin / hung, "#!/bin/sh\necho $$ > '" + (dir / "pid").string() + "'\n" + hang + "\n",
                                true);
            ScopedEnv path("PATH", bin.path().string());
            auto r = finalize_mac_binary(os_profile(Os::macos), tool, 1s);
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), hung + " 실행이 1초 안에 끝나지 않아 중지했습니다");
            const pid_t pid = static_cast<pid_t>(std::stol(testing::read_file(dir / "pid")));
            EXPECT_NE(::kill(pid, 0), 0) << "stopped and reaped";
        }
    EXPECT_EQ(kSystemToolLimit, 60s);
}

}  // namespace
}  // namespace orvel
