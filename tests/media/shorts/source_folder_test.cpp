// The shorts job's own folder in the temporary folder, and the sweep of what earlier jobs
// of this user left there.

#include "media/shorts/source_folder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "support/temp_dir.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using orvel::testing::read_file;
using orvel::testing::TempDir;
using orvel::testing::write_file;

std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Makes `path` look as if nothing had changed in it for two minutes.
void age(const fs::path& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(2));
}

TEST(SourceFolder, FreshClosedToOthersAndRemovedWithItsContents) {
    TempDir tmp;
    fs::path made;
    {
        auto first = make_source_folder(tmp.path());
        auto second = make_source_folder(tmp.path());
        ASSERT_TRUE(first) << first.error();
        ASSERT_TRUE(second) << second.error();
        made = first->path();
        EXPECT_NE(first->path(), second->path());
        EXPECT_EQ(made.parent_path(), tmp.path());
        EXPECT_TRUE(made.filename().string().starts_with("orvelshorts-"));
        struct stat st {};
        ASSERT_EQ(::lstat(made.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700U);
        write_file(made / "orvelshorts_src_1.mp4.part", "partial");
        WorkFolder moved = std::move(*first);  // the moved-from one removes nothing
        EXPECT_TRUE(fs::exists(made / "orvelshorts_src_1.mp4.part"));
    }
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(SourceFolder, TemporaryFolderThatTakesNoFolderGivesTheSystemsMessage) {
    TempDir tmp;
    const auto missing = make_source_folder(tmp / "missing");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("(os error 2)"), std::string::npos) << missing.error();
}

TEST(SourceFolder, SweepTakesOnlyThisUsersOldUnheldLeftovers) {
    TempDir tmp, elsewhere;
    // Old, unheld: goes with its contents.
    fs::create_directory(tmp / "orvelshorts-old");
    write_file(tmp / "orvelshorts-old" / "orvelshorts_src_1.mp4.part", "x");
    age(tmp / "orvelshorts-old" / "orvelshorts_src_1.mp4.part");
    age(tmp / "orvelshorts-old");
    // Changed a moment ago: may be a job's folder between its making and its lock.
    fs::create_directory(tmp / "orvelshorts-fresh");
    // Held by a running job, however old.
    auto running = make_source_folder(tmp.path());
    ASSERT_TRUE(running);
    age(running->path());
    // A link of that name: neither it nor what it points at is touched.
    write_file(elsewhere / "target" / "precious", "keep");
    fs::create_directory_symlink(elsewhere / "target", tmp / "orvelshorts-link");
    age(elsewhere / "target");
    // The old flat names: this user's files and links go, never what a link points at.
    for (const char* name : {"orvelshorts_src_1.mp4", "orvelshorts_src_2.mp4.part", "orvelshorts_src_\xff.mp4"}) {
        write_file(tmp / name, "x");
    }
    fs::create_symlink(elsewhere / "target" / "precious", tmp / "orvelshorts_src_3.mp4");
    ::mkfifo((tmp / "orvelshorts_src_4.mp4").c_str(), 0600);
    fs::create_directory(tmp / "orvelshorts_src_dir");
    write_file(tmp / "other.mp4", "x");

    sweep_source_leftovers(tmp.path());
    std::vector<std::string> left{"orvelshorts-fresh", "orvelshorts-link", "orvelshorts_src_dir", "other.mp4",
                                  running->path().filename().string()};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(entries(tmp.path()), left);
    EXPECT_EQ(read_file(elsewhere / "target" / "precious"), "keep");
    sweep_source_leftovers(tmp / "missing");  // a folder that cannot be listed is passed over
}

TEST(SourceFolder, SweepLeavesOtherUsersEntries) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    TempDir tmp;
    constexpr uid_t other = 65534;
    fs::create_directory(tmp / "orvelshorts-theirs");
    write_file(tmp / "orvelshorts-theirs" / "f", "x");
    write_file(tmp / "orvelshorts_src_9.mp4", "theirs");
    for (const char* name : {"orvelshorts-theirs/f", "orvelshorts-theirs", "orvelshorts_src_9.mp4"}) {
        ASSERT_EQ(::lchown((tmp / name).c_str(), other, other), 0);
    }
    age(tmp / "orvelshorts-theirs");
    sweep_source_leftovers(tmp.path());
    EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"orvelshorts-theirs", "orvelshorts_src_9.mp4"}));
    EXPECT_TRUE(fs::exists(tmp / "orvelshorts-theirs" / "f"));
}

}  // namespace
}  // namespace orvel
