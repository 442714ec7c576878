// The reader on its own, without the component: its steps call the file
// object only through their owner, and move packet delivery only through
// it, at the points where the stream goes back to frame 0 or ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/buffer.h"
#include "host/class_factory.h"
#include "host/format_response.h"
#include "host/ledger.h"
#include "reader/recording_reader.h"

namespace zevr::test {
namespace {

using EventKind = host::FormatResponse::EventKind;

// Notes every call the reader makes on its owner, with the reader's state
// at that moment, into one log with the host's answers.
class NotingOwner final : public ReaderOwner {
public:
    explicit NotingOwner(std::vector<std::string>& log) : log_(log) {}
    const RecordingReader* reader = nullptr;

    bool CallFile(FileCall call, rma::UINT32 argument) override {
        const char* name = call == FileCall::Init ? "Init" : call == FileCall::Seek ? "Seek" : "Read";
        log_.push_back(std::string(name) + " " + std::to_string(argument) + " in state " +
                       std::to_string(static_cast<unsigned>(reader->state)));
        return true;
    }
    void StopPacketClock() override { log_.push_back("clock stopped"); }
    void DeliverFromFirstFrame() override { log_.push_back("delivery from frame 0"); }

private:
    std::vector<std::string>& log_;
};

struct ReaderAlone {
    host::Ledger ledger;
    std::vector<std::string> log;
    NotingOwner owner{log};
    RecordingReader reader{owner};
    rma::RefPtr<host::FormatResponse> response = rma::RefPtr<host::FormatResponse>::adopt(
        ledger.make<host::FormatResponse>(host::Origin::Host, "response"));

    ReaderAlone() {
        owner.reader = &reader;
        reader.services.classFactory = rma::RefPtr<rma::IRMACommonClassFactory>::adopt(
            ledger.make<host::ClassFactory>(host::Origin::Host, "factory", ledger));
        reader.services.formatResponse = rma::RefPtr<rma::IRMAFormatResponse>::retain(response.get());
        response->onAnswer = [this](const host::FormatResponse::Event& event) {
            log.push_back(event.kind == EventKind::StreamDone          ? "StreamDone"
                          : event.kind == EventKind::StreamHeaderReady ? "StreamHeaderReady"
                                                                       : "another answer");
        };
    }

    rma::RefPtr<rma::IRMABuffer> delivered(const std::vector<std::uint8_t>& bytes) {
        return rma::RefPtr<rma::IRMABuffer>::adopt(ledger.make<host::Buffer>(
            host::Origin::FileObject, "delivered", std::span<const std::uint8_t>(bytes)));
    }
};

TEST(RecordingReaderAlone, EachHeaderStepSetsItsStateBeforeItCallsTheFile) {
    ReaderAlone r;
    r.reader.StartFileHeader();
    r.reader.ReadFileHeader();
    r.reader.StartStreamHeader();
    r.reader.ReadStreamHeaderRegion();
    r.reader.ReadIndexChunk();
    EXPECT_EQ(r.log,
              (std::vector<std::string>{"Seek 0 in state 2", "Read 88 in state 3", "Seek 88 in state 4",
                                        "Read 1960 in state 5", "Read 8 in state 7"}));
}

// The index loaded, delivery goes back to frame 0 before the seek to the
// first frame chunk, whose completion may come inside the call.
TEST(RecordingReaderAlone, AnIndexTakesDeliveryBackToFrameZeroBeforeTheFirstFrameSeek) {
    ReaderAlone r;
    const auto index = r.delivered(std::vector<std::uint8_t>(40, 0));  // two whole entries and a part
    r.reader.IndexArrived(index.get());
    EXPECT_EQ(r.log, (std::vector<std::string>{"delivery from frame 0", "Seek 2048 in state 9"}));
    EXPECT_EQ(r.reader.index.indexEntryCount, 2u);
    r.reader.Close();
    EXPECT_EQ(r.reader.index.indexEntries, nullptr);
}

// Without an index the stream ends: the clock stops before StreamDone, and
// the waiting GetStreamHeader is answered after it.
TEST(RecordingReaderAlone, AMissingIndexStopsTheClockBeforeTheStreamEnds) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> chunkHeader;
    } cases[] = {
        {"another chunk id", {'J', 'U', 'N', 'K', 16, 0, 0, 0}},
        {"a short read", {'i', 'd', 'x', '1'}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ReaderAlone r;
        const auto header = r.delivered(row.chunkHeader);
        r.reader.IndexChunkArrived(header.get());
        EXPECT_EQ(r.log, (std::vector<std::string>{"clock stopped", "StreamDone", "StreamHeaderReady"}));
        EXPECT_EQ(r.reader.state, ReaderState::Ready);
        ASSERT_NE(r.response->last(EventKind::StreamHeaderReady), nullptr);
        EXPECT_EQ(r.response->last(EventKind::StreamHeaderReady)->status, rma::PNR_INVALID_FILE);
    }
}

}  // namespace
}  // namespace zevr::test
