// A host that lets go of the component from inside an answer, while the
// component's own call into the file object is still on the stack. The
// component must keep itself alive until that call has returned and then
// touch nothing. Its memory is not given back to the heap here: when the
// component is deleted the block is filled with a pattern and kept, so that
// any write the component makes after its destruction shows in every build,
// not only under a sanitizer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "../component_fixture.h"

namespace {

constexpr unsigned char kPoison = 0xA5;

void* watchedBlock = nullptr;
std::size_t watchedSize = 0;
unsigned deletions = 0;

void* allocate(std::size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}

void release(void* block) noexcept {
    if (block != nullptr && block == watchedBlock) {
        std::memset(block, kPoison, watchedSize);
        ++deletions;
        return;
    }
    std::free(block);
}

bool untouchedSinceDeletion() {
    const auto* bytes = static_cast<const unsigned char*>(watchedBlock);
    for (std::size_t i = 0; i < watchedSize; ++i) {
        if (bytes[i] != kPoison) {
            return false;
        }
    }
    return true;
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* block = allocate(size)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}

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
        watchedBlock = component.component;
        watchedSize = sizeof(RecordingFileFormat);
        deletions = 0;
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
                EXPECT_EQ(deletions, 0u);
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
        EXPECT_EQ(deletions, 1u);
        EXPECT_TRUE(untouchedSinceDeletion());
        component.host.response().onAnswer = nullptr;
        EXPECT_EQ(component.finish(), "");
        std::free(watchedBlock);
        watchedBlock = nullptr;
    }
}

}  // namespace
}  // namespace zevr::test
