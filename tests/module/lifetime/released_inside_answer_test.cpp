// A host that lets go of the component from inside an answer, while the
// component's own call into the file object is still on the stack. The
// component must keep itself alive until that call has returned and then
// touch nothing. Its memory is not given back to the heap here: when the
// component is deleted the block is filled with a pattern and kept, so that
// any write the component makes after its destruction shows in every build,
// not only under a sanitizer.
#include <gtest/gtest.h>

#include "../component_fixture.h"
#include "watched_heap.h"

namespace zevr::test {
namespace {

struct Case {
    const char* name;
    EventKind releasedInside;
    Mode mode;
};

// Each answer that comes from inside a file call when the file object
// completes inside its calls, and, for comparison, from the queue.
constexpr Case kCases[] = {
    {"InitDone inside Init", EventKind::InitDone, Mode::Immediate},
    {"FileHeaderReady inside Read", EventKind::FileHeaderReady, Mode::Immediate},
    {"StreamHeaderReady inside Seek", EventKind::StreamHeaderReady, Mode::Immediate},
    {"PacketReady inside the frame read", EventKind::PacketReady, Mode::Immediate},
    {"SeekDone inside Seek", EventKind::SeekDone, Mode::Immediate},
    {"StreamDone inside the failed frame read", EventKind::StreamDone, Mode::Immediate},
    {"PacketReady from the queue", EventKind::PacketReady, Mode::Deferred},
};

TEST(ReleasedInsideAnswer, TheComponentOutlivesItsFileCallAndIsNotTouchedAfterItsDeletion) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        writer::RecordingPlan plan;
        plan.frames = writer::makeFrames(3, 1200, 1);
        host::HostOptions options;
        options.mode = c.mode;
        ComponentUnderTest component(plan, options);
        const WatchedBlock watched(component.component, sizeof(RecordingFileFormat));
        if (c.releasedInside == EventKind::StreamDone) {
            component.host.file().addFault({host::MemoryFileObject::Op::Read, 3,
                                            host::MemoryFileObject::FaultAction::FailStatus,
                                            rma::PNR_INVALID_FILE, 0});
        }
        bool released = false;
        component.host.response().onAnswer = [&](const FormatResponse::Event& event) {
            if (event.kind == c.releasedInside && !released) {
                released = true;
                component.unknown->Release();  // the host's only reference
                component.unknown = nullptr;
                // Still there: the call into the file object has not returned.
                EXPECT_EQ(watched.deletions(), 0u);
            }
        };

        auto* plugin = component.plugin;
        auto* format = component.format;
        plugin->InitPlugin(component.host.contextUnknown());
        format->InitFileFormat(nullptr, component.host.formatResponse(), component.host.fileObject());
        component.host.file().pumpAll();
        const auto request = [&](auto call) {
            if (!released) {
                call();
                component.host.file().pumpAll();
            }
        };
        request([&] { format->GetFileHeader(); });
        request([&] { format->GetStreamHeader(0); });
        request([&] { format->Seek(0); });
        request([&] { format->GetPacket(0); });

        EXPECT_TRUE(released);
        EXPECT_EQ(watched.deletions(), 1u);
        EXPECT_TRUE(watched.untouchedSinceDeletion());
        component.host.response().onAnswer = nullptr;
        EXPECT_EQ(component.finish(), "");
    }
}

}  // namespace
}  // namespace zevr::test
