// The headless runner, run as a separate process exactly as scripts and later tests use it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/subprocess.hpp"
#include "media/fake_tools.hpp"
#include "support/temp_dir.hpp"

namespace orvel {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;
using testing::TempDir;

// `wrapper` runs before the runner in the same process (bash, then exec).
Output invoke(std::vector<std::string> args, const std::string& input = "", const std::string& wrapper = "") {
    SpawnSpec spec;
    spec.program = ORVEL_INVOKE;
    spec.args = std::move(args);
    if (!wrapper.empty()) {
        spec.args.insert(spec.args.begin(), {"-c", wrapper + "; exec \"$0\" \"$@\"", ORVEL_INVOKE});
        spec.program = "/bin/bash";
    }
    spec.in = Stdio::pipe;
    spec.out = Stdio::pipe;
    spec.err = Stdio::pipe;
    auto child = Subprocess::spawn(spec);
    EXPECT_TRUE(child.ok());
    const int in = child->take_stdin();
    if (!input.empty()) {
        EXPECT_EQ(write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    }
    close(in);
    Output o;
    drain_pipes(child->take_stdout(), child->take_stderr(), o.out, o.err);
    auto status = child->wait();
    EXPECT_TRUE(status.ok()) << status.error();
    if (status) o.status = *status;
    return o;
}

std::vector<json> lines(const std::string& out) {
    std::vector<json> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) v.push_back(json::parse(l));
    return v;
}

class Invoke : public ::testing::Test {
protected:
    TempDir dir;
    testing::ScopedEnv path{"PATH", testing::path_with(ORVEL_FIXTURES "/opener")};
};

TEST_F(Invoke, AnswersOneCommand) {
    auto o = invoke({"open_url", R"({"url":"https://example.com"})"});
    EXPECT_EQ(o.out, "{\"ok\":null}\n");
    EXPECT_EQ(o.status.code, 0);

    o = invoke({"open_url", R"({"url":"ftp://x"})"});
    EXPECT_EQ(o.out, "{\"error\":\"URL이 http(s)로 시작해야 합니다\"}\n");
    EXPECT_EQ(o.status.code, 1);

    o = invoke({"no_such_command"});
    EXPECT_EQ(o.out, "{\"error\":\"Command no_such_command not found\"}\n");
    EXPECT_EQ(o.status.code, 1);
}

TEST_F(Invoke, UsageErrorsExitWithTwo) {
    const std::string settings = (dir / "s.json").string();
    testing::write_file(settings, R"({"maker_base_url":"not a url"})");
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"--os", "windows", "open_url"},
                                               {"--settings", settings, "open_url"},
                                               {"--data-dir"},
                                               {"open_url", "[1]"},
                                               {"open_url", "{", "extra"},
                                               {"--bogus", "open_url"}}) {
        auto o = invoke(args);
        EXPECT_EQ(o.status.code, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("orvel-invoke: "), std::string::npos);
    }
}

TEST_F(Invoke, StreamModeRunsCallsConcurrentlyAndAnswersEach) {
    auto o = invoke({"--data-dir", dir.path().string(), "--os", "macos", "-"},
                    R"({"id":1,"cmd":"open_url","args":{"url":"http://a"}})"
                    "\n"
                    R"({"sleep_ms":50})"
                    "\n\n"
                    R"({"id":"two","cmd":"open_url","args":{}})"
                    "\n"
                    R"({"id":3,"cmd":"nope"})"
                    "\n");
    EXPECT_EQ(o.status.code, 0) << o.err;
    auto got = lines(o.out);
    ASSERT_EQ(got.size(), 3u) << o.out;
    std::map<std::string, json> by_id;
    for (auto& l : got) by_id[l["id"].dump()] = l;
    EXPECT_EQ(by_id["1"], json::parse(R"({"id":1,"ok":null})"));
    EXPECT_EQ(by_id["\"two\""]["error"], "invalid args `url` for command `open_url`: missing required key url");
    EXPECT_EQ(by_id["3"]["error"], "Command nope not found");
}

// A download whose yt-dlp fails with its own message, run by the runner in `data_dir` after
// `wrapper`: the runner's last line.
json failed_download(testing::FakeTools& tools, const fs::path& out, const std::string& data_dir,
                     const std::string& wrapper) {
    for (const char* tool : {"yt-dlp", "ffmpeg", "ffprobe"}) tools.install(tool);
    tools.script("yt-dlp", "exit", "1");
    tools.script("yt-dlp", "stderr", "ERROR: Unsupported URL\n");
    const json opts{{"opts", {{"url", "https://v/1"}, {"format_id", "mp4-720"}, {"output_dir", out.string()}}}};
    auto o = invoke({"--data-dir", data_dir, "download_video", opts.dump()}, "", wrapper);
    EXPECT_EQ(o.status.code, 1);
    const auto got = lines(o.out);
    return got.empty() ? json() : got.back();
}

TEST_F(Invoke, StartedWithChildSignalIgnoredStillSeesAToolFail) {
    // Some launchers start programs with SIGCHLD ignored; without the runner's reset every
    // wait would fail and a failing yt-dlp would never report its own error.
    testing::FakeTools tools;
    EXPECT_EQ(failed_download(tools, dir.path(), tools.dir.path().string(), "trap '' CHLD"),
              json::parse(R"({"error":"ERROR: Unsupported URL"})"));
}

// yt-dlp runs in a folder of the job's own, so a tool's path relative to where the runner
// started would name nothing there.
TEST_F(Invoke, ARelativeDataFolderStillFindsTheTools) {
    testing::FakeTools tools;
    EXPECT_EQ(failed_download(tools, dir.path(), "data/..", "cd '" + tools.dir.path().string() + "' && mkdir data"),
              json::parse(R"({"error":"ERROR: Unsupported URL"})"));
    EXPECT_TRUE(tools.ran("yt-dlp"));
}

TEST_F(Invoke, ACallWithoutAThreadIsAnsweredWithAnError) {
    // Threads take their default stack size from the stack limit: one larger than the
    // address space makes every thread start fail, as a system out of threads would.
    const std::string no_thread = "ulimit -s 300000000000";
    const json expected = "작업 스레드를 시작할 수 없습니다: Resource temporarily unavailable (os error 11)";
    auto o = invoke({"open_url", R"({"url":"https://example.com"})"}, "", no_thread);
    EXPECT_EQ(o.status.code, 1) << o.err;
    ASSERT_EQ(lines(o.out).size(), 1u) << o.out;
    EXPECT_EQ(lines(o.out)[0], (json{{"error", expected}}));

    o = invoke({"-"},
               R"({"id":1,"cmd":"open_url","args":{"url":"http://a"}})"
               "\n"
               R"({"id":2,"cmd":"cancel_download"})"
               "\n",
               no_thread);
    EXPECT_EQ(o.status.code, 0) << o.err;
    EXPECT_EQ(lines(o.out), (std::vector<json>{{{"id", 1}, {"error", expected}}, {{"id", 2}, {"error", expected}}}))
        << o.out;
}

TEST_F(Invoke, StreamModeReportsMalformedRequests) {
    auto o = invoke({"-"}, "not json\n{\"id\":1}\n");
    EXPECT_EQ(o.status.code, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("not a JSON object"), std::string::npos);
}

// A deep text must be refused as malformed input is, in both modes, not end the runner.
TEST_F(Invoke, DeeplyNestedInputIsRefusedAsMalformed) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // One command-line argument holds at most 128 KiB.
    const std::string deep_arg = std::string(50000, '[') + std::string(50000, ']');
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        std::string complaint;
    };
    const Case cases[] = {
        {"arguments",
         {"open_url", R"({"url":"http://a","x":)" + deep_arg + "}"},
         "",
         "ARGS_JSON must be a JSON object"},
        {"arguments, all of them", {"open_url", deep_arg}, "", "ARGS_JSON must be a JSON object"},
        {"request line",
         {"-"},
         R"({"id":1,"cmd":"open_url","args":{"url":"http://a","x":)" + deep + "}}\n",
         "not a JSON object"},
        {"request id",
         {"-"},
         R"({"id":)" + deep +
             R"(,"cmd":"open_url","args":{"url":"http://a"}})"
             "\n",
         "not a JSON object"},
        {"request line, all of it", {"-"}, deep + "\n", "not a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto o = invoke(c.args, c.input);
        EXPECT_EQ(o.status.code, 2);
        EXPECT_EQ(o.status.signal, 0);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.complaint), std::string::npos);
    }
}

}  // namespace
}  // namespace orvel
