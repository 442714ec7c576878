// The fuzz check's ledger of waiting requests: the only requests it lets go
// unanswered are those an InitFileFormat or a Seek took the place of, each
// under its name, and it refuses every answer that no request waits for.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/answer_account.h"

namespace {

using zevr::fuzz::AnswerAccount;
using zevr::fuzz::Displacement;
using zevr::fuzz::Request;
using EventKind = zevr::host::FormatResponse::EventKind;

// One step: a request the component accepts, or an answer at a depth.
struct Step {
    bool isRequest;
    Request request;
    EventKind answer;
    unsigned depth;
};
Step ask(Request request) {
    return {true, request, EventKind::InitDone, 0};
}
Step hear(EventKind answer, unsigned depth = 0) {
    return {false, Request::Open, answer, depth};
}

struct Row {
    const char* name;
    std::vector<Step> steps;
    // The step whose check fails, or -1 when every step holds.
    int failingStep;
    std::size_t waitingAtEnd;
    std::vector<std::pair<Displacement, std::size_t>> displaced;
};

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"open answered", {ask(Request::Open), hear(EventKind::InitDone)}, -1, 0, {}},
        {"open never answered",
         {ask(Request::Open), hear(EventKind::InitDone), ask(Request::Open)},
         -1,
         1,
         {}},
        {"a reopen takes the open's place: one InitDone for two",
         {ask(Request::Open), ask(Request::Open), hear(EventKind::InitDone), hear(EventKind::InitDone)},
         3,
         0,
         {{Displacement::OpenByReopen, 1}}},
        {"a Seek accepted while the open waits is wrong", {ask(Request::Open), ask(Request::Seek)}, 1, 1, {}},
        {"a Seek takes a frame read's place, whose answer may not come",
         {ask(Request::Packet), ask(Request::Seek), hear(EventKind::SeekDone), hear(EventKind::PacketReady)},
         3,
         0,
         {{Displacement::FrameReadBySeek, 1}}},
        {"a Seek takes the place of the stream's end",
         {ask(Request::Packet), ask(Request::Seek), hear(EventKind::StreamDone)},
         2,
         1,
         {{Displacement::FrameReadBySeek, 1}}},
        {"a Seek takes an earlier seek's place",
         {ask(Request::Seek), ask(Request::Seek), hear(EventKind::SeekDone), hear(EventKind::SeekDone)},
         3,
         0,
         {{Displacement::SeekBySeek, 1}}},
        {"a reopen takes a seek's place",
         {ask(Request::Seek), ask(Request::Open), hear(EventKind::InitDone), hear(EventKind::SeekDone)},
         3,
         0,
         {{Displacement::SeekByReopen, 1}}},
        {"a reopen takes a frame read's place",
         {ask(Request::Packet), ask(Request::Open), hear(EventKind::InitDone)},
         -1,
         0,
         {{Displacement::FrameReadByReopen, 1}}},
        {"header requests are displaced too",
         {ask(Request::FileHeader), ask(Request::Seek), hear(EventKind::SeekDone), ask(Request::StreamHeader),
          ask(Request::Open), hear(EventKind::InitDone), ask(Request::FileHeader), ask(Request::Open),
          hear(EventKind::InitDone), ask(Request::StreamHeader), ask(Request::Seek),
          hear(EventKind::SeekDone)},
         -1,
         0,
         {{Displacement::FileHeaderBySeek, 1},
          {Displacement::StreamHeaderByReopen, 1},
          {Displacement::FileHeaderByReopen, 1},
          {Displacement::StreamHeaderBySeek, 1}}},
        {"other requests displace nothing",
         {ask(Request::Packet), ask(Request::FileHeader), hear(EventKind::FileHeaderReady)},
         -1,
         1,
         {}},
        {"an answer nobody asked for", {hear(EventKind::PacketReady)}, 0, 0, {}},
        {"an answer of the wrong kind",
         {ask(Request::FileHeader), hear(EventKind::StreamHeaderReady)},
         1,
         1,
         {}},
        {"a packet request ends with the stream",
         {ask(Request::Packet), hear(EventKind::StreamDone)},
         -1,
         0,
         {}},
        // After an index failure the stream ends, then the stream header is
        // answered at the same depth, whatever came deeper; a Seek made
        // inside the StreamDone does not displace it.
        {"the stream header after an index failure is not displaced",
         {ask(Request::StreamHeader), hear(EventKind::StreamDone, 0), ask(Request::Seek),
          hear(EventKind::SeekDone, 1), hear(EventKind::StreamHeaderReady, 0)},
         -1,
         0,
         {}},
        {"the stream header after an index failure comes once",
         {ask(Request::StreamHeader), hear(EventKind::StreamDone, 0), hear(EventKind::StreamHeaderReady, 0),
          hear(EventKind::StreamHeaderReady, 0)},
         3,
         0,
         {}},
    };
    return table;
}

TEST(AnswerAccount, LetsOnlyDisplacedRequestsGoUnanswered) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        AnswerAccount account;
        int failedAt = -1;
        for (std::size_t i = 0; i < row.steps.size() && failedAt < 0; ++i) {
            const Step& step = row.steps[i];
            const std::string wrong =
                step.isRequest ? account.accepted(step.request) : account.answer(step.answer, step.depth);
            if (!wrong.empty()) {
                failedAt = static_cast<int>(i);
            }
        }
        EXPECT_EQ(failedAt, row.failingStep);
        EXPECT_EQ(account.waiting(), row.waitingAtEnd) << account.describeWaiting();
        for (std::size_t d = 0; d < static_cast<std::size_t>(Displacement::Count); ++d) {
            const auto displacement = static_cast<Displacement>(d);
            std::size_t expected = 0;
            for (const auto& [which, count] : row.displaced) {
                if (which == displacement) {
                    expected = count;
                }
            }
            EXPECT_EQ(account.displaced(displacement), expected)
                << zevr::fuzz::displacementName(displacement);
        }
    }
}

TEST(AnswerAccount, NamesEveryDisplacement) {
    std::vector<std::string> names;
    for (std::size_t d = 0; d < static_cast<std::size_t>(Displacement::Count); ++d) {
        const std::string name = zevr::fuzz::displacementName(static_cast<Displacement>(d));
        EXPECT_NE(name, "?");
        for (const std::string& earlier : names) {
            EXPECT_NE(name, earlier);
        }
        names.push_back(name);
    }
}

}  // namespace
