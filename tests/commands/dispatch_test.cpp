/*
 * Tests the command table and its dispatcher inside the test process. dispatch_command looks a
 * name up, returns false without answering when the name is unknown, and otherwise runs the call
 * as a task that later answers through a Responder; run_command gives its Result straight back.
 * Answers gathers those later replies under a mutex so the test thread can wait for them with a
 * time limit. The OpenCommands fixture puts a fixture opener first on PATH and points its log at a
 * temporary file, so a test can read what the opener received or check that it never ran.
 */
#include "commands/dispatch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "base/subprocess.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::TempDir;

// Collects answers from dispatched tasks.
struct Answers {
    // Guards got; every push notifies cv, and wait_for rechecks the count under this lock.
    std::mutex m;
    std::condition_variable cv;
    std::vector<Result<std::string>> got;

    // The responder keeps a raw this, so the Answers must outlive any task that can still answer.
    Responder responder() {
        return [this](Result<std::string> r) {
            std::lock_guard l(m);
            got.push_back(std::move(r));
            cv.notify_all();
        };
    }
    // Returns false if fewer than n answers arrive within kHangLimit, so a missing answer fails
    // the test instead of hanging it.
    bool wait_for(std::size_t n) {
        std::unique_lock l(m);
        return cv.wait_for(l, testing::kHangLimit, [&] { return got.size() >= n; });
    }
};

std::shared_ptr<const AppHandle> handle() {
    return std::make_shared<AppHandle>(make_default_handle(native_os_profile()));
}

// Checks the table by name lengths rather than by listing the names: 13 names but only 9 distinct
// lengths, so some lengths repeat. "open_url", for example, gives 8.
TEST(Dispatch, KnowsExactlyTheThirteenNames) {
    const auto names = command_names();
    ASSERT_EQ(names.size(), 13u);
    std::set<std::size_t> lengths;
    for (auto n : names) lengths.insert(n.size());
    EXPECT_EQ(lengths, (std::set<std::size_t>{8, 11, 13, 14, 15, 16, 18, 19, 20}));
}

TEST(Dispatch, DeclinesNamesThatAreNotExact) {
    // Each variant is a real name with an added space or newline, a change of case, or a missing
    // letter, or is empty or foreign. For all of them the dispatcher returns false and never calls
    // the responder.
    for (const char* name : {"open_url ", "OPEN_URL", "Open_url", "open_ur", "", "plugin:dialog|open", "open_url\n"}) {
        bool answered = false;
        EXPECT_FALSE(dispatch_command(handle(), name, json::object(), [&](Result<std::string>) { answered = true; }))
            << name;
        EXPECT_FALSE(answered);
    }
    // The name goes into the text as given, so its trailing space shows as two spaces before
    // "not".
    EXPECT_EQ(unknown_command_text("open_url "), "Command open_url  not found");
}

// Whatever a command's task throws comes back as its error text, and the process lives on
// to answer the next call. Here the throw comes from the handle's emission, which every
// command reaches; `setup_binaries` with its tools present emits once and answers.
TEST(Dispatch, AThrowInsideACommandIsItsErrorText) {
    TempDir data;
    for (const char* tool : {"yt-dlp", "ffmpeg", "ffprobe"}) testing::write_file(data / "binaries" / tool, "t", true);
    struct Case {
        const char* what;
        std::function<void()> thrower;
        std::string answer;
    };
    // bad_alloc becomes kOutOfMemoryText alone. Another std::exception becomes kCommandFailedText,
    // then ": " and its what() text. A thrown value that is not an exception becomes
    // kCommandFailedText alone.
    const std::vector<Case> cases = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, std::string(kOutOfMemoryText)},
        {"length_error", [] { throw std::length_error("basic_string::_M_create"); },
         std::string(kCommandFailedText) + ": basic_string::_M_create"},
        {"not an exception", [] { throw 42; }, std::string(kCommandFailedText)},
    };
    for (const auto& c : cases) {
        // A new handle is built for each case because its on_emit throws that case's value.
        auto app = std::make_shared<AppHandle>(make_default_handle(native_os_profile()));
        app->data_dir = data.path();
        app->on_emit = [&c](std::string_view, const std::string&) { c.thrower(); };
        Answers a;
        ASSERT_TRUE(dispatch_command(app, "setup_binaries", json::object(), a.responder())) << c.what;
        ASSERT_TRUE(a.wait_for(1)) << c.what;
        ASSERT_FALSE(a.got[0].ok()) << c.what;
        EXPECT_EQ(a.got[0].error(), c.answer) << c.what;
    }
}

// An answer that cannot be delivered is followed by a short one, so the call is not left
// unanswered.
TEST(Dispatch, AResponderThatThrowsIsAnsweredOnceMore) {
    Answers a;
    int calls = 0;
    auto responder = a.responder();
    // The wrapper throws on its first delivery. The dispatcher then delivers a second, short
    // answer, kCommandFailedText, which the wrapper passes on, so the original URL error never
    // reaches Answers.
    ASSERT_TRUE(dispatch_command(handle(), "open_url", json{{"url", "ftp://x"}}, [&, responder](Result<std::string> r) {
        if (++calls == 1) throw std::bad_alloc();
        responder(std::move(r));
    }));
    ASSERT_TRUE(a.wait_for(1));
    EXPECT_EQ(a.got[0].error(), kCommandFailedText);
}

class OpenCommands : public ::testing::Test {
protected:
    TempDir dir;
    testing::ScopedEnv path{"PATH", testing::path_with(ORVEL_FIXTURES "/opener")};
    testing::ScopedEnv log{"ORVEL_OPENER_LOG", (dir / "opened").string()};

    std::string opened() {
        // The opener runs on its own; wait until it has written its log.
        testing::eventually([&] { return !testing::read_file(dir / "opened").empty(); });
        return testing::read_file(dir / "opened");
    }
};

TEST_F(OpenCommands, OpenUrlPassesTheAddressAndAnswersBeforeTheOpenerEnds) {
    // The opener lingers until the test ends: an answer at all shows that it was not awaited.
    testing::write_file(dir / "hold", "");
    // The hold file exists before the call, and this variable names it for the fixture opener.
    testing::ScopedEnv hold{"ORVEL_OPENER_HOLD", (dir / "hold").string()};
    Answers a;
    ASSERT_TRUE(
        dispatch_command(handle(), "open_url", json{{"url", "https://example.com/a b?q=1&r=가"}}, a.responder()));
    ASSERT_TRUE(a.wait_for(1)) << "the opener lingers; it must not be awaited";
    ASSERT_TRUE(a.got[0].ok()) << a.got[0].error();
    // "null" is the JSON text of a command that answers with no value, the same value the runner
    // prints as {"ok":null}.
    EXPECT_EQ(*a.got[0], "null");
    // Spaces, the query and non-ASCII characters reach the opener exactly as given, with no
    // escaping.
    EXPECT_EQ(opened(), "https://example.com/a b?q=1&r=가\n");
}

TEST_F(OpenCommands, OpenUrlRefusesAnythingButHttpSchemes) {
    for (const char* url : {"HTTPS://example.com", " https://example.com", "https:/example.com", "mailto:a@b.c", "",
                            "file:///etc/passwd", "-n https://x", "http:/"}) {
        auto r = run_command(*handle(), "open_url", json{{"url", url}});
        ASSERT_FALSE(r.ok()) << url;
        EXPECT_EQ(r.error(), "URL이 http(s)로 시작해야 합니다") << url;
    }
    EXPECT_TRUE(run_command(*handle(), "open_url", json{{"url", "http://"}}).ok());
    // Only the one accepted address reached the opener; none of the refused ones wrote to the log.
    EXPECT_EQ(opened(), "http://\n");
}

TEST_F(OpenCommands, OpenFolderPassesAnyTextButAnOptionUnchanged) {
    // Only text whose first character is '-' gets "./" in front. Empty text and missing folders
    // pass unchanged, and "/-abs" and "a/-b" stay as they are because the dash is not first.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"/no/such/folder", "/no/such/folder"},
        {"/-abs", "/-abs"},
        {"a/-b", "a/-b"},
        // The opener would read these as its own options.
        {"--help", "./--help"},
        {"-", "./-"},
        {"-x dir/y", "./-x dir/y"},
    };
    std::string expected;
    for (const auto& [text, passed] : cases) {
        EXPECT_EQ(*run_command(*handle(), "open_folder", json{{"path", text}}), "null");
        expected += std::string(passed) + "\n";
        // Each call appends one line, so waiting for the whole expected text keeps the calls in
        // order before the next one starts.
        testing::eventually([&] { return testing::read_file(dir / "opened") == expected; });
        EXPECT_EQ(testing::read_file(dir / "opened"), expected) << text;
    }
}

TEST_F(OpenCommands, ArgumentsAreCheckedBeforeAnythingStarts) {
    auto missing = run_command(*handle(), "open_url", json::object());
    EXPECT_EQ(missing.error(), "invalid args `url` for command `open_url`: missing required key url");
    auto number = run_command(*handle(), "open_url", json{{"url", 5}});
    EXPECT_EQ(number.error(),
              "invalid args `url` for command `open_url`: invalid type: integer `5`, expected a string for `url`");
    // The pause gives a wrongly started opener time to write its log, so a missing log file means
    // no opener ran.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(std::filesystem::exists(dir / "opened"));
}

TEST_F(OpenCommands, TextHoldingNulIsRefusedBeforeTheOpenerStarts) {
    using namespace std::string_literals;
    const std::pair<const char*, std::string> cases[] = {
        {"open_url", "https://ok.example/\0-bad"s},
        {"open_folder", "/tmp/a\0b"s},
        {"open_folder", "\0"s},
    };
    for (const auto& [command, text] : cases) {
        // open_url takes its text under "url" and open_folder under "path".
        const json args{{command == std::string("open_url") ? "url" : "path", text}};
        auto r = run_command(*handle(), command, args);
        ASSERT_FALSE(r.ok()) << command;
        EXPECT_EQ(r.error(), kNulArgumentText) << command;
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(std::filesystem::exists(dir / "opened"));
}

TEST(Dispatch, OpenerMissingFromPathIsTheSystemMessage) {
    testing::ScopedEnv path("PATH", "/nonexistent");
    auto r = run_command(*handle(), "open_url", json{{"url", "https://x"}});
    ASSERT_FALSE(r.ok());
    // With no opener on PATH, starting it fails, and the answer is the system's own text in the
    // "(os error N)" form rather than an answer after the opener ends.
    EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

TEST(Dispatch, EveryCallIsItsOwnTask) {
    // Two calls of the same command both start and both answer, neither waiting for the other.
    Answers a;
    // A fractional gif_fps fails the argument check, so both tasks answer with an error, and the
    // test waits until it has two.
    const json bad_opts{{"opts", {{"gif_fps", 1.5}}}};
    ASSERT_TRUE(dispatch_command(handle(), "download_video", bad_opts, a.responder()));
    ASSERT_TRUE(dispatch_command(handle(), "download_video", bad_opts, a.responder()));
    ASSERT_TRUE(a.wait_for(2));
    for (auto& r : a.got) {
        ASSERT_FALSE(r.ok());
        // rfind with position 0 tests for the prefix only, so the wording after the colon is not
        // pinned.
        EXPECT_EQ(r.error().rfind("invalid args `opts` for command `download_video`: ", 0), 0u) << r.error();
    }
}

}  // namespace
}  // namespace orvel
