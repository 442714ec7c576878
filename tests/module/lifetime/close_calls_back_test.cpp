// A file object whose Close answers with CloseDone, as file objects
// commonly do: holding a reference on the response around it, plainly, or
// queued for later with the reference held until then. Whether the host
// calls Close or lets the component close itself at its last Release, the
// file object is closed once, the component is deleted once, and not before
// every reference on it has come back.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../component_fixture.h"
#include "watched_heap.h"

namespace zevr::test {
namespace {

using CloseDoneWay = host::MemoryFileObject::CloseDoneWay;

struct Case {
    const char* name;
    CloseDoneWay way;
    Mode mode;
};

constexpr Case kCases[] = {
    {"AddRef, CloseDone, Release inside Close", CloseDoneWay::AsCompletion, Mode::Immediate},
    {"CloseDone inside Close", CloseDoneWay::PlainInCall, Mode::Immediate},
    {"CloseDone queued with a reference held", CloseDoneWay::AsCompletion, Mode::Deferred},
};

TEST(CloseCallsBack, TheFileObjectIsClosedOnceAndTheComponentDeletedOnce) {
    for (const Case& c : kCases) {
        for (const bool hostCloses : {false, true}) {
            SCOPED_TRACE(std::string(c.name) +
                         (hostCloses ? ", the host calls Close" : ", last Release only"));
            writer::RecordingPlan plan;
            plan.frames = writer::makeFrames(3, 1200, 1);
            ComponentUnderTest component(plan, {.mode = c.mode});
            const WatchedBlock watched(component.component, sizeof(RecordingFileFormat));
            auto& file = component.host.file();
            file.setCloseDone(c.way);
            component.openWithHeaders();
            ASSERT_EQ(component.playToEnd(2).size(), 2u);  // a frame held in the middle
            const auto closes = [&] {
                const auto& calls = file.calls();
                return std::count_if(calls.begin(), calls.end(), [](const auto& call) {
                    return call.op == host::MemoryFileObject::Op::Close;
                });
            };

            if (hostCloses) {
                EXPECT_EQ(component.format->Close(), rma::PNR_OK);
                EXPECT_EQ(closes(), 1);
            }
            component.unknown->Release();
            component.unknown = nullptr;
            EXPECT_EQ(closes(), 1);
            if (c.mode == Mode::Deferred) {
                // The queued CloseDone's reference keeps the component alive.
                EXPECT_EQ(watched.deletions(), 0u);
                ASSERT_EQ(file.pending(), 1u);
                ASSERT_TRUE(file.pump());
            }
            EXPECT_EQ(file.closeDoneResults(), std::vector<rma::PN_RESULT>{rma::PNR_OK});
            EXPECT_EQ(closes(), 1);
            EXPECT_EQ(watched.deletions(), 1u);
            EXPECT_TRUE(watched.untouchedSinceDeletion());
            EXPECT_EQ(component.finish(), "");
        }
    }
}

}  // namespace
}  // namespace zevr::test
