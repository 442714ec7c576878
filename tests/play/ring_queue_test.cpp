// zevr-play's ring queue against std::deque: the same items come out in the
// same order whatever the rhythm of pushes and pops, across the array's
// growth and its wrapping, with the first item kept beside the array.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "ring_queue.h"

namespace zevr::test {
namespace {

using player::RingQueue;

TEST(RingQueue, GivesBackWhatWasPushedInOrder) {
    struct Case {
        const char* name;
        // '+' pushes the next item, '-' pops one, 'c' clears.
        std::string steps;
    };
    const Case cases[] = {
        {"one at a time", "+-+-+-+-"},
        {"two at a time", "++--++--++--"},
        {"filling past the array's first size, then draining", std::string(20, '+') + std::string(20, '-')},
        {"wrapping around while it grows",
         "++++++-----" + std::string(12, '+') + "---" + std::string(30, '+') + std::string(40, '-')},
        {"a steady rhythm behind many waiting items",
         "+" + std::string(40, '+') + "-+-+-+-" + std::string(40, '-')},
        {"cleared with items in the array, then used again", "++++++++++c+-++--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RingQueue<std::unique_ptr<std::string>> queue;
        std::deque<std::string> model;
        int next = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            if (c.steps[i] == '+') {
                const std::string item = "item " + std::to_string(next++);
                queue.push(std::make_unique<std::string>(item));
                model.push_back(item);
            } else if (c.steps[i] == '-') {
                ASSERT_FALSE(model.empty()) << "the case pops an empty queue";
                const std::unique_ptr<std::string> got = queue.pop();
                ASSERT_NE(got, nullptr);
                EXPECT_EQ(*got, model.front());
                model.pop_front();
            } else {
                queue.clear();
                model.clear();
            }
            EXPECT_EQ(queue.size(), model.size());
            EXPECT_EQ(queue.empty(), model.empty());
        }
    }
}

// An item popped leaves nothing of itself in the queue: what it owns goes
// with it.
TEST(RingQueue, APoppedItemKeepsNoReferenceBehind) {
    RingQueue<std::shared_ptr<int>> queue;
    const auto first = std::make_shared<int>(1);
    const auto second = std::make_shared<int>(2);
    queue.push(first);
    queue.push(second);
    EXPECT_EQ(first.use_count(), 2);
    EXPECT_EQ(second.use_count(), 2);
    EXPECT_EQ(*queue.pop(), 1);
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(*queue.pop(), 2);
    EXPECT_EQ(second.use_count(), 1);
    queue.push(first);
    queue.clear();
    EXPECT_EQ(first.use_count(), 1);
}

}  // namespace
}  // namespace zevr::test
