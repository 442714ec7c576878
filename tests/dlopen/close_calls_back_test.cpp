// The loaded module with a file object that answers Close with CloseDone:
// inside the call with a reference held around it, inside the call plainly,
// or queued with the reference held until it is delivered. Whether the host
// calls Close or only lets go of the component, the file object is closed
// once, every reference comes back, nothing crashes, and the module unloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/host.h"
#include "module_library.h"
#include "rma/rma.h"
#include "thirty_frames.h"

namespace zevr::test {
namespace {

using Mode = host::MemoryFileObject::Mode;
using CloseDoneWay = host::MemoryFileObject::CloseDoneWay;

TEST(DlopenHost, AFileObjectWhoseCloseCallsBackLetsTheComponentGoOnce) {
    const struct {
        const char* name;
        CloseDoneWay way;
        Mode mode;
    } cases[] = {
        {"AddRef, CloseDone, Release inside Close", CloseDoneWay::AsCompletion, Mode::Immediate},
        {"CloseDone inside Close", CloseDoneWay::PlainInCall, Mode::Immediate},
        {"CloseDone queued with a reference held", CloseDoneWay::AsCompletion, Mode::Deferred},
    };
    for (const auto& [name, way, mode] : cases) {
        for (const bool hostCloses : {false, true}) {
            SCOPED_TRACE(std::string(name) + (hostCloses ? ", the host calls Close" : ", last Release only"));
            ModuleLibrary module;
            ASSERT_NE(module.entry(), nullptr) << module.error();
            {
                host::Host host(writer::buildRecording(thirtyFrames()), {.mode = mode});
                host.file().setCloseDone(way);
                rma::IUnknown* component = nullptr;
                ASSERT_EQ(module.entry()(&component), rma::PNR_OK);
                ASSERT_NE(component, nullptr);
                const host::DriveResult played = host.drive(component, {.maxPackets = 5, .close = false});
                ASSERT_EQ(played.getStreamHeader, rma::PNR_OK);
                ASSERT_EQ(played.packetRequests, 5u);

                const auto closes = [&] {
                    const auto& calls = host.file().calls();
                    return std::count_if(calls.begin(), calls.end(), [](const auto& call) {
                        return call.op == host::MemoryFileObject::Op::Close;
                    });
                };
                if (hostCloses) {
                    rma::IRMAFileFormatObject* format = nullptr;
                    ASSERT_EQ(component->QueryInterface(rma::IID_IRMAFileFormatObject,
                                                        reinterpret_cast<void**>(&format)),
                              rma::PNR_OK);
                    EXPECT_EQ(format->Close(), rma::PNR_OK);
                    EXPECT_EQ(format->Release(), mode == Mode::Deferred ? 2u : 1u);
                }
                const rma::UINT32 left = component->Release();
                if (mode == Mode::Deferred) {
                    EXPECT_EQ(left, 1u) << "the queued CloseDone holds the last reference";
                    ASSERT_EQ(host.file().pending(), 1u);
                    ASSERT_TRUE(host.file().pump());
                } else {
                    EXPECT_EQ(left, 0u);
                }
                EXPECT_EQ(closes(), 1);
                EXPECT_EQ(host.file().closeDoneResults(), std::vector<rma::PN_RESULT>{rma::PNR_OK});
                EXPECT_EQ(host.finish(), "");
            }
            EXPECT_TRUE(module.unload()) << module.error();
            EXPECT_FALSE(ModuleLibrary::mapped());
        }
    }
}

}  // namespace
}  // namespace zevr::test
