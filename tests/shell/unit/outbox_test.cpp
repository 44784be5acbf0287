#include "shell/outbox.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace orvel::shell {
namespace {

TEST(Outbox, BatchesEventsAndKeepsAnswersInOrderWithThem) {
    Outbox box;
    EXPECT_EQ(box.queue_event("download-progress", R"({"percent":1})"), Flush::batched);
    EXPECT_EQ(box.queue_event("download-progress", R"({"percent":2})"), Flush::none);
    EXPECT_EQ(box.queue_answer(1, 7, Result<std::string>(std::string("\"ok\""))), Flush::soon);
    EXPECT_EQ(box.queue_event("update-progress", R"("done")"), Flush::none);
    EXPECT_EQ(box.queue_answer(1, 8, Result<std::string>(err("실패 \"x\"\n"))), Flush::none);
    EXPECT_EQ(box.take_script(1),
              "(function(){var i=window.__ipc;if(!i)return;"
              R"(i.emit([["download-progress",{"percent":1}],["download-progress",{"percent":2}]]);)"
              R"(i.resolve(7,true,"ok");i.emit([["update-progress","done"]]);)"
              R"(i.resolve(8,false,"실패 \"x\"\n");})();)");
    // Emptied, and the next item schedules a flush again.
    EXPECT_EQ(box.take_script(1), "");
    EXPECT_EQ(box.queue_event("setup-progress", "{}"), Flush::batched);
}

TEST(Outbox, AnAnswerAfterQueuedEventsAsksForAnEarlierFlush) {
    Outbox box;
    EXPECT_EQ(box.queue_event("e", "1"), Flush::batched);
    EXPECT_EQ(box.queue_answer(1, 1, Result<std::string>(std::string("null"))), Flush::soon);
    EXPECT_EQ(box.queue_answer(1, 2, Result<std::string>(std::string("null"))), Flush::none);
}

TEST(Outbox, DropsAnswersForAnEarlierPageLoad) {
    Outbox box;
    (void)box.queue_answer(1, 5, Result<std::string>(std::string("1")));
    (void)box.queue_event("e", "2");
    (void)box.queue_answer(2, 5, Result<std::string>(std::string("3")));
    EXPECT_EQ(box.take_script(2), R"((function(){var i=window.__ipc;if(!i)return;i.emit([["e",2]]);i.resolve(5,true,3);})();)");
    (void)box.queue_answer(1, 9, Result<std::string>(std::string("1")));
    EXPECT_EQ(box.take_script(2), "");
}

TEST(Outbox, KeepsEveryEventOfConcurrentSendersInEachSendersOrder) {
    Outbox box;
    constexpr int kThreads = 4, kEach = 2500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&box, t] {
            for (int i = 0; i < kEach; ++i) (void)box.queue_event("e", std::to_string(t * kEach + i));
        });
    for (auto& th : threads) th.join();
    const std::string script = box.take_script(1);
    // One evaluation for the whole burst.
    EXPECT_EQ(script.find("i.emit("), script.rfind("i.emit("));
    std::vector<int> last(kThreads, -1);
    int count = 0;
    for (std::size_t pos = script.find("[\"e\","); pos != std::string::npos; pos = script.find("[\"e\",", pos + 1)) {
        const int v = std::stoi(script.substr(pos + 5));
        EXPECT_GT(v, last[v / kEach]);
        last[v / kEach] = v;
        ++count;
    }
    EXPECT_EQ(count, kThreads * kEach);
}

}  // namespace
}  // namespace orvel::shell
