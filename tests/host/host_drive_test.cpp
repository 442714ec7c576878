/*
 * Runs a small component through Host::drive and checks its answers, the number of packet requests
 * and the references left over. A request goes from GetPacket to the file object's Read, comes
 * back through ReadDone and leaves as PacketReady or StreamDone. In immediate mode that chain
 * nests inside one call, while in deferred mode the completion arrives later, and the component
 * must give the same answers in both. The tests own the component's first reference and release it
 * themselves; an empty string from finish means that nothing is still held.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "host/buffer.h"
#include "host/host.h"
#include "rma/rma.h"

namespace zevr::host {
namespace {

using EventKind = FormatResponse::EventKind;

// The smallest component the driver can take to the end: each GetPacket
// reads three bytes and sends them as one packet; an empty read ends the
// stream. It holds the host's objects only until Close.
class ChunkReader final : public rma::IRMAFileFormatObject,
                          public rma::IRMAFileResponse,
                          public rma::IRMAPlugin {
public:
    // Each interface base has its own address inside the object, so the cast has to match the
    // interface asked for. IUnknown is reached through several bases; answering it through
    // IRMAPlugin every time gives callers one stable identity to compare.
    rma::PN_RESULT RMA_STDCALL QueryInterface(const rma::GUID& iid, void** object) override {
        if (iid == rma::IID_IUnknown || iid == rma::IID_IRMAPlugin) {
            *object = static_cast<rma::IRMAPlugin*>(this);
        } else if (iid == rma::IID_IRMAFileFormatObject) {
            *object = static_cast<rma::IRMAFileFormatObject*>(this);
        } else if (iid == rma::IID_IRMAFileResponse) {
            *object = static_cast<rma::IRMAFileResponse*>(this);
        } else {
            *object = nullptr;
            return rma::PNR_NOINTERFACE;
        }
        // The pointer handed out carries its own reference. The refusal above returns earlier,
        // with a null pointer and the count unchanged.
        AddRef();
        return rma::PNR_OK;
    }
    rma::UINT32 RMA_STDCALL AddRef() override { return ++count_; }
    rma::UINT32 RMA_STDCALL Release() override {
        // Copied to a local because count_ no longer exists after delete this.
        rma::UINT32 left = --count_;
        if (left == 0) {
            // Closing here gives the host's objects back even when the component was released
            // without a Close.
            Close();
            delete this;
        }
        return left;
    }

    rma::PN_RESULT RMA_STDCALL GetPluginInfo(rma::BOOL&, const char*&, const char*&, const char*&,
                                             rma::UINT32&) override {
        return rma::PNR_NOTIMPL;
    }
    rma::PN_RESULT RMA_STDCALL InitPlugin(rma::IUnknown* context) override {
        context->QueryInterface(rma::IID_IRMACommonClassFactory, factory_.receiveVoid());
        // Judges by whether factory_ was filled, so a context without a class factory makes
        // InitPlugin fail.
        return factory_ ? rma::PNR_OK : rma::PNR_NOTIMPL;
    }

    rma::PN_RESULT RMA_STDCALL GetFileFormatInfo(const char**&, const char**&, const char**&) override {
        return rma::PNR_NOTIMPL;
    }
    rma::PN_RESULT RMA_STDCALL InitFileFormat(rma::IUnknown*, rma::IRMAFormatResponse* response,
                                              rma::IRMAFileObject* file) override {
        response_ = rma::RefPtr<rma::IRMAFormatResponse>::retain(response);
        file_ = rma::RefPtr<rma::IRMAFileObject>::retain(file);
        // Must follow the two assignments: in immediate mode Init calls InitDone before it
        // returns, and InitDone uses response_.
        file_->Init(rma::kFileRead | rma::kFileBinary, this);
        return rma::PNR_OK;
    }
    rma::PN_RESULT RMA_STDCALL GetFileHeader() override {
        rma::RefPtr<rma::IRMAValues> header;
        factory_->CreateInstance(rma::CLSID_IRMAValues, header.receiveVoid());
        header->SetPropertyULONG32("StreamCount", 1);
        // The local reference goes away on return; a response that wants the header longer has to
        // take its own.
        response_->FileHeaderReady(rma::PNR_OK, header.get());
        return rma::PNR_OK;
    }
    rma::PN_RESULT RMA_STDCALL GetStreamHeader(rma::UINT16) override {
        response_->StreamHeaderReady(rma::PNR_OK, nullptr);
        return rma::PNR_OK;
    }
    rma::PN_RESULT RMA_STDCALL GetPacket(rma::UINT16) override {
        // Only starts the read. The request is answered from ReadDone, which may run before Read
        // returns.
        file_->Read(3);
        return rma::PNR_OK;
    }
    rma::PN_RESULT RMA_STDCALL Seek(rma::UINT32) override { return rma::PNR_NOTIMPL; }
    rma::PN_RESULT RMA_STDCALL Close() override {
        // Close can run a second time from the final Release, when file_ is already empty, so the
        // call is guarded. The file is closed while the reference to it is still held.
        if (file_) {
            file_->Close();
        }
        file_.reset();
        response_.reset();
        factory_.reset();
        return rma::PNR_OK;
    }

    rma::PN_RESULT RMA_STDCALL InitDone(rma::PN_RESULT status) override {
        // The component counts as initialised only when its file is, so the file's status becomes
        // its own answer.
        return response_->InitDone(status);
    }
    rma::PN_RESULT RMA_STDCALL CloseDone(rma::PN_RESULT) override { return rma::PNR_OK; }
    rma::PN_RESULT RMA_STDCALL WriteDone(rma::PN_RESULT) override { return rma::PNR_OK; }
    rma::PN_RESULT RMA_STDCALL SeekDone(rma::PN_RESULT) override { return rma::PNR_OK; }
    rma::PN_RESULT RMA_STDCALL ReadDone(rma::PN_RESULT status, rma::IRMABuffer* buffer) override {
        // A failed read, a null buffer and an empty buffer all end the stream, so a read that
        // completes leaves no request unanswered.
        if (status != rma::PNR_OK || buffer == nullptr || buffer->GetSize() == 0) {
            return response_->StreamDone(0);
        }
        rma::RefPtr<rma::IRMAPacket> packet;
        factory_->CreateInstance(rma::CLSID_IRMAPacket, packet.receiveVoid());
        // The time is taken before the increment, so packets are stamped 0, 10, 20. The packet
        // takes its own reference on the buffer, which therefore outlasts this call.
        packet->Set(buffer, 10 * sent_++, 0, 1, 0);
        return response_->PacketReady(rma::PNR_OK, packet.get());
    }

private:
    // Starts at one for the creator, whose reference the tests return with component->Release().
    std::atomic<rma::UINT32> count_{1};
    rma::UINT32 sent_ = 0;
    rma::RefPtr<rma::IRMACommonClassFactory> factory_;
    rma::RefPtr<rma::IRMAFormatResponse> response_;
    rma::RefPtr<rma::IRMAFileObject> file_;
};

class Drive : public ::testing::TestWithParam<MemoryFileObject::Mode> {};

TEST_P(Drive, TakesAComponentToStreamDoneAndLeavesNothingBehind) {
    Host host({1, 2, 3, 4, 5, 6, 7}, HostOptions{true, true, GetParam(), false});
    auto* component = static_cast<rma::IRMAPlugin*>(new ChunkReader);
    DriveResult result = host.drive(component, DriveOptions{100, true});

    EXPECT_TRUE(result.streamDone);
    EXPECT_EQ(result.initPlugin, rma::PNR_OK);
    EXPECT_EQ(result.packetRequests, 4u);  // 3 + 3 + 1 bytes, then the empty read
    EXPECT_EQ(
        host.response().kinds(),
        (std::vector<EventKind>{EventKind::InitDone, EventKind::FileHeaderReady, EventKind::StreamHeaderReady,
                                EventKind::PacketReady, EventKind::PacketReady, EventKind::PacketReady,
                                EventKind::StreamDone}));
    // Index 2 is the third packet: two reads used up bytes 1 to 6, leaving only the 7, stamped 10
    // * 2 = 20.
    EXPECT_EQ(host.response().packets()[2]->payload, (std::vector<rma::UINT8>{7}));
    EXPECT_EQ(host.response().packets()[2]->time, 20u);
    EXPECT_EQ(host.file().pending(), 0u);
    component->Release();
    EXPECT_EQ(host.finish(), "");
}

INSTANTIATE_TEST_SUITE_P(BothModes, Drive,
                         ::testing::Values(MemoryFileObject::Mode::Immediate,
                                           MemoryFileObject::Mode::Deferred));

TEST(Drive, StopsAtAPacketRequestThatIsNeverAnswered) {
    Host host({1, 2, 3, 4, 5, 6, 7});
    // Picks the second Read. The first request yields a packet, the second gets no ReadDone, and
    // drive has to return with two requests and one PacketReady instead of waiting.
    host.file().addFault({MemoryFileObject::Op::Read, 2, MemoryFileObject::FaultAction::NoCompletion});
    auto* component = static_cast<rma::IRMAPlugin*>(new ChunkReader);
    DriveResult result = host.drive(component);
    EXPECT_FALSE(result.streamDone);
    EXPECT_EQ(result.packetRequests, 2u);
    EXPECT_EQ(host.response().count(EventKind::PacketReady), 1u);
    component->Release();
    EXPECT_EQ(host.finish(), "");
}

TEST(Drive, FinishNamesWhatTheComponentStillHolds) {
    Host host({1, 2, 3});
    auto* component = static_cast<rma::IRMAPlugin*>(new ChunkReader);
    host.drive(component);
    // Not closed and not released: the component keeps its three references.
    std::string problems = host.finish();
    EXPECT_NE(problems.find("\"class factory\""), std::string::npos) << problems;
    EXPECT_NE(problems.find("\"file object\""), std::string::npos) << problems;
    EXPECT_NE(problems.find("\"format response\""), std::string::npos) << problems;
    // The last Release runs Close, which still calls the file object after finish and then drops
    // all three references. The host must therefore outlive the component, and its ledger ends up
    // empty.
    component->Release();
    EXPECT_EQ(host.ledger().problems(), "");
}

}  // namespace
}  // namespace zevr::host
