// zevr-play's event loop: work runs in the order it was posted, whether
// posted from outside or from inside other work, never inside the call that
// posted it, and the loop's counts and clear() see every posted task.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_loop.h"

namespace zevr::test {
namespace {

using player::EventLoop;

// A task that logs its name when it runs and then posts the tasks it was
// given, in order.
struct Task {
    EventLoop* loop = nullptr;
    std::string* log = nullptr;
    char name = '?';
    std::vector<Task*> posts;

    static void run(void* self) {
        auto* task = static_cast<Task*>(self);
        *task->log += task->name;
        for (Task* next : task->posts) {
            task->loop->post(&Task::run, next);
        }
    }
};

TEST(EventLoop, RunsWorkInTheOrderItWasPosted) {
    struct Case {
        const char* name;
        const char* posted;  // posted from outside, in order
        // What each task posts when it runs: "a:xy" means a posts x then y.
        std::vector<std::string> posts;
        const char* ran;
    };
    const Case cases[] = {
        {"one task", "a", {}, "a"},
        {"several from outside", "abc", {}, "abc"},
        {"one at a time, each posting the next", "a", {"a:b", "b:c", "c:d"}, "abcd"},
        {"posted inside work, after what was posted before it", "ab", {"a:xy", "b:z"}, "abxyz"},
        {"posted inside the last task", "abc", {"c:xy", "x:z"}, "abcxyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventLoop loop;
        std::string log;
        std::vector<Task> tasks(128);
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            tasks[i] = Task{&loop, &log, static_cast<char>(i), {}};
        }
        for (const std::string& rule : c.posts) {
            for (char posted : rule.substr(2)) {
                tasks[static_cast<unsigned char>(rule[0])].posts.push_back(
                    &tasks[static_cast<unsigned char>(posted)]);
            }
        }
        const std::string posted = c.posted;
        for (char name : posted) {
            loop.post(&Task::run, &tasks[static_cast<unsigned char>(name)]);
        }
        EXPECT_TRUE(log.empty());  // nothing runs inside post
        EXPECT_EQ(loop.pending(), posted.size());
        EXPECT_FALSE(loop.idle());
        const std::string expected = c.ran;
        EXPECT_EQ(loop.run(1000), expected.size());
        EXPECT_EQ(log, expected);
        EXPECT_TRUE(loop.idle());
        EXPECT_EQ(loop.pending(), 0u);
        EXPECT_FALSE(loop.runOne());
    }
}

TEST(EventLoop, RunStopsAtItsLimitAndClearForgetsWhatIsLeft) {
    EventLoop loop;
    std::string log;
    Task a{&loop, &log, 'a', {}};
    Task b{&loop, &log, 'b', {}};
    Task c{&loop, &log, 'c', {}};
    a.posts = {&c};
    loop.post(&Task::run, &a);
    loop.post(&Task::run, &b);
    EXPECT_EQ(loop.run(1), 1u);
    EXPECT_EQ(log, "a");
    EXPECT_EQ(loop.pending(), 2u);  // b, then the c that a posted
    EXPECT_TRUE(loop.runOne());
    EXPECT_EQ(log, "ab");
    loop.clear();
    EXPECT_TRUE(loop.idle());
    EXPECT_EQ(loop.pending(), 0u);
    EXPECT_EQ(loop.run(10), 0u);
    EXPECT_EQ(log, "ab");
    // Usable again after clear().
    loop.post(&Task::run, &b);
    loop.post(&Task::run, &c);
    EXPECT_EQ(loop.run(10), 2u);
    EXPECT_EQ(log, "abbc");
}

}  // namespace
}  // namespace zevr::test
