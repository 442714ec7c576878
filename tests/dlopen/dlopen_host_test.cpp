// A host that loads the built module with dlopen, creates the component
// through the one exported entry point and plays a recording to its end,
// with a seek, checking every frame byte for byte.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frame_assembler.h"
#include "host/host.h"
#include "rma/entry.h"
#include "rma/rma.h"
#include "zevr/writer/recording_builder.h"

namespace zevr::test {
namespace {

using host::FormatResponse;
using EventKind = FormatResponse::EventKind;

constexpr rma::UINT32 kPeriod = 66;  // 66666 µs per frame

class LoadedModule {
public:
    LoadedModule() : handle_(dlopen(ZEVR_MODULE_PATH, RTLD_NOW | RTLD_LOCAL)) {}
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    ~LoadedModule() {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    void* handle() const noexcept { return handle_; }
    // 0 when the module was unloaded.
    int close() {
        void* handle = handle_;
        handle_ = nullptr;
        return dlclose(handle);
    }

private:
    void* handle_;
};

// 30 frames of one to three fragments, odd and even; key frames 0, 10, 20.
writer::RecordingPlan thirtyFrames() {
    writer::RecordingPlan plan;
    plan.frames = writer::makeFrames(30, 0, 10);
    for (std::size_t k = 0; k < plan.frames.size(); ++k) {
        plan.frames[k].length = static_cast<std::uint32_t>(90 + 41 * k);
        plan.frames[k].chunkId = k % 3 == 0 ? "00db" : "00dc";
    }
    return plan;
}

std::vector<std::uint8_t> travellingBytes(const writer::RecordingPlan& plan, std::size_t k) {
    std::vector<std::uint8_t> bytes = writer::frameData(plan.frames[k], k);
    if (bytes.size() % 2 != 0) {
        bytes.push_back(0);  // the pad byte travels with the frame
    }
    return bytes;
}

// Reassembles the packets from event `from` on and checks them against
// frames `first` to the last of the recording.
void expectFrames(const std::deque<FormatResponse::Event>& events, std::size_t from,
                  const writer::RecordingPlan& plan, std::uint32_t first) {
    host::FrameAssembler assembler;
    std::vector<host::AssembledFrame> frames;
    for (std::size_t i = from; i < events.size(); ++i) {
        if (events[i].kind == EventKind::PacketReady) {
            if (auto frame = assembler.add(events[i].payload, events[i].time)) {
                frames.push_back(std::move(*frame));
            }
        }
    }
    assembler.finish();
    EXPECT_EQ(assembler.describe(), "");
    ASSERT_EQ(frames.size(), plan.frames.size() - first);
    for (std::uint32_t i = 0; i < frames.size(); ++i) {
        const std::uint32_t k = first + i;
        EXPECT_EQ(frames[i].frameNumber, k);
        EXPECT_EQ(frames[i].time, k * kPeriod);
        EXPECT_EQ(frames[i].uncompressed, plan.frames[k].chunkId == writer::FourCC("00db"));
        EXPECT_EQ(frames[i].bytes, travellingBytes(plan, k)) << "frame " << k;
    }
}

TEST(DlopenHost, PlaysARecordingWithASeekThroughTheLoadedModule) {
    const writer::RecordingPlan plan = thirtyFrames();
    for (auto mode : {host::MemoryFileObject::Mode::Immediate, host::MemoryFileObject::Mode::Deferred}) {
        SCOPED_TRACE(mode == host::MemoryFileObject::Mode::Immediate ? "immediate" : "deferred");
        LoadedModule module;
        ASSERT_NE(module.handle(), nullptr) << dlerror();
        auto create = reinterpret_cast<RMACreateInstanceFunction>(dlsym(module.handle(), RMA_ENTRY_NAME));
        ASSERT_NE(create, nullptr) << dlerror();

        host::Host host(writer::buildRecording(plan), {.mode = mode});
        rma::IUnknown* component = nullptr;
        ASSERT_EQ(create(&component), rma::PNR_OK);
        ASSERT_NE(component, nullptr);

        const host::DriveResult played = host.drive(component);
        EXPECT_TRUE(played.gotFormatObject);
        EXPECT_EQ(played.initPlugin, rma::PNR_OK);
        EXPECT_EQ(played.getStreamHeader, rma::PNR_OK);
        ASSERT_TRUE(played.streamDone);
        const auto& events = host.response().events();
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
        ASSERT_EQ(format->Seek(15 * kPeriod + 3), rma::PNR_OK);
        host.file().pumpAll();
        ASSERT_EQ(events.size(), seekFrom + 1);
        EXPECT_EQ(events.back().kind, EventKind::SeekDone);
        EXPECT_EQ(events.back().status, rma::PNR_OK);
        for (int request = 0; request < 1000 && events.back().kind != EventKind::StreamDone; ++request) {
            ASSERT_EQ(format->GetPacket(0), rma::PNR_OK);
            host.file().pumpAll();
        }
        ASSERT_EQ(events.back().kind, EventKind::StreamDone);
        expectFrames(events, seekFrom + 1, plan, 10);

        EXPECT_EQ(format->Release(), 1u);
        EXPECT_EQ(component->Release(), 0u);
        EXPECT_EQ(host.finish(), "");
        EXPECT_EQ(module.close(), 0) << dlerror();
    }
}

}  // namespace
}  // namespace zevr::test
