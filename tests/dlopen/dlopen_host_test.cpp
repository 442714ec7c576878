// A host that loads the built module, creates the component through the one
// exported entry point and plays a recording to its end, with a seek,
// checking every frame byte for byte.
#include <gtest/gtest.h>

#include "host/host.h"
#include "module_library.h"
#include "rma/rma.h"
#include "thirty_frames.h"

namespace zevr::test {
namespace {

using host::FormatResponse;
using EventKind = FormatResponse::EventKind;

// Runs the same steps twice, with completions arriving inside the file calls and with completions
// queued until they are pumped. Each round loads the module anew and ends by checking that it is
// no longer mapped.
TEST(DlopenHost, PlaysARecordingWithASeekThroughTheLoadedModule) {
    const writer::RecordingPlan plan = thirtyFrames();
    for (auto mode : {host::MemoryFileObject::Mode::Immediate, host::MemoryFileObject::Mode::Deferred}) {
        SCOPED_TRACE(mode == host::MemoryFileObject::Mode::Immediate ? "immediate" : "deferred");
        ModuleLibrary module;
        ASSERT_NE(module.entry(), nullptr) << module.error();
        const RMACreateInstanceFunction create = module.entry();

        host::Host host(writer::buildRecording(plan), {.mode = mode});
        rma::IUnknown* component = nullptr;
        ASSERT_EQ(create(&component), rma::PNR_OK);
        ASSERT_NE(component, nullptr);

        const host::DriveResult played = host.drive(component);
        EXPECT_TRUE(played.gotFormatObject);
        EXPECT_EQ(played.initPlugin, rma::PNR_OK);
        EXPECT_EQ(played.getStreamHeader, rma::PNR_OK);
        ASSERT_TRUE(played.streamDone);
        // A reference to the live list: events from later calls appear in it, so positions are
        // noted before each step.
        const auto& events = host.response().events();
        // Three events precede the first frame, which is why the frames are checked from index 3;
        // the assertion guards the indexing below.
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events[1].kind, EventKind::FileHeaderReady);
        EXPECT_EQ(events[1].status, rma::PNR_OK);
        EXPECT_EQ(events[2].kind, EventKind::StreamHeaderReady);
        EXPECT_EQ(events[2].status, rma::PNR_OK);
        expectFrames(events, 3, plan, 0);

        // Back to the key frame at or before frame 15.
        rma::IRMAFileFormatObject* format = nullptr;
        ASSERT_EQ(component->QueryInterface(rma::IID_IRMAFileFormatObject, reinterpret_cast<void**>(&format)),
                  rma::PNR_OK);
        const std::size_t seekFrom = events.size();
        // The time lies 3 past the start of frame 15, so it has to be rounded down to a frame
        // before the walk back. The frames expected afterwards start at 10. SeekDone must be the
        // one event added, at index seekFrom, so they follow at seekFrom + 1.
        ASSERT_EQ(format->Seek(15 * kPeriod + 3), rma::PNR_OK);
        host.file().pumpAll();
        ASSERT_EQ(events.size(), seekFrom + 1);
        EXPECT_EQ(events.back().kind, EventKind::SeekDone);
        EXPECT_EQ(events.back().status, rma::PNR_OK);
        // The limit of 1000 requests makes a stream that never ends fail the test and not hang it.
        for (int request = 0; request < 1000 && events.back().kind != EventKind::StreamDone; ++request) {
            ASSERT_EQ(format->GetPacket(0), rma::PNR_OK);
            host.file().pumpAll();
        }
        ASSERT_EQ(events.back().kind, EventKind::StreamDone);
        expectFrames(events, seekFrom + 1, plan, 10);

        // QueryInterface gave format a reference of its own, so one remains after this Release.
        // The last one must go before the unload, because the component's code lives in the
        // module.
        EXPECT_EQ(format->Release(), 1u);
        EXPECT_EQ(component->Release(), 0u);
        EXPECT_EQ(host.finish(), "");
        EXPECT_TRUE(module.unload()) << module.error();
        EXPECT_FALSE(ModuleLibrary::mapped());
    }
}

}  // namespace
}  // namespace zevr::test
