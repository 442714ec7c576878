// The stream-header chain when no frame index can be had: the report, the
// clock reset and StreamDone, the reader already Ready and holding no index
// when StreamDone comes, then the answer to the waiting GetStreamHeader;
// afterwards the stream is over and nothing can be sought.
//
// Each case first plays two frames of a good recording, so that an index is
// held and the clock is not 0, then opens a broken one on a second file
// object and asks for its headers.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "reader_test_support.h"

namespace zevr::test {
namespace {

using Op = host::MemoryFileObject::Op;
using FaultAction = host::MemoryFileObject::FaultAction;

constexpr const char kNoIndex[] = "Corrupt file: no index";
constexpr const char kNoIndexObject[] = "Unable to create Index object";

const std::vector<std::string> kAllTen = {"StreamNumber",  "Duration",     "AvgBitRate", "Preroll",
                                          "Width",         "Height",       "MimeType",   "MaxBitRate",
                                          "MaxPacketSize", "AvgPacketSize"};

struct Failure {
    const char* name;
    std::function<void(writer::RecordingPlan&)> breakRecording;
    // Faults for the second file object (its reads: 1 file header, 2 header
    // region, 3 index chunk header, 4 index body) or the class factory.
    std::function<void(ComponentUnderTest&, host::MemoryFileObject&, ObservingFactory&)> inject;
    const char* text;
    rma::PN_RESULT code;
};

void noChange(writer::RecordingPlan&) {}
void noFault(ComponentUnderTest&, host::MemoryFileObject&, ObservingFactory&) {}

auto readFault(unsigned nth, FaultAction action, rma::UINT32 limit = 0) {
    return [=](ComponentUnderTest&, host::MemoryFileObject& file, ObservingFactory&) {
        file.addFault({.op = Op::Read, .nth = nth, .action = action, .limit = limit});
    };
}

const Failure kFailures[] = {
    {"index chunk id is not idx1", [](writer::RecordingPlan& s) { s.indexId = "idx2"; }, noFault, kNoIndex,
     rma::PNR_INVALID_FILE},
    {"index chunk id in upper case", [](writer::RecordingPlan& s) { s.indexId = "IDX1"; }, noFault, kNoIndex,
     rma::PNR_INVALID_FILE},
    {"index chunk id is a frame chunk", [](writer::RecordingPlan& s) { s.indexId = "00dc"; }, noFault,
     kNoIndex, rma::PNR_INVALID_FILE},
    {"header region read of 1955 bytes", noChange, readFault(2, FaultAction::ShortRead, 1955), kNoIndex,
     rma::PNR_INVALID_FILE},
    {"header region read without buffer", noChange, readFault(2, FaultAction::NullBuffer), kNoIndex,
     rma::PNR_INVALID_FILE},
    {"index chunk read of 7 bytes", noChange, readFault(3, FaultAction::ShortRead, 7), kNoIndex,
     rma::PNR_INVALID_FILE},
    {"index chunk read of 4 bytes", noChange, readFault(3, FaultAction::ShortRead, 4), kNoIndex,
     rma::PNR_INVALID_FILE},
    {"index chunk read without buffer", noChange, readFault(3, FaultAction::NullBuffer), kNoIndex,
     rma::PNR_INVALID_FILE},
    {"index size 0xFFFFFFFF", [](writer::RecordingPlan& s) { s.indexSizeOverride = 0xFFFFFFFFu; }, noFault,
     kNoIndex, rma::PNR_INVALID_FILE},
    {"index body read without buffer", noChange, readFault(4, FaultAction::NullBuffer), kNoIndex,
     rma::PNR_INVALID_FILE},
    {"index holder cannot be created", noChange,
     [](ComponentUnderTest& c, host::MemoryFileObject&, ObservingFactory&) {
         // After those made so far: the file header, the stream header, then the holder.
         unsigned made = 0;
         for (const auto& call : c.host.factory().calls()) {
             made += call.kind == host::Kind::Values ? 1 : 0;
         }
         c.host.factory().failKindCall(host::Kind::Values, made + 3);
     },
     kNoIndexObject, rma::PNR_OUTOFMEMORY},
    {"index buffer cannot be fetched back", noChange,
     [](ComponentUnderTest&, host::MemoryFileObject&, ObservingFactory& factory) {
         factory.failIndexFetch = true;
     },
     kNoIndexObject, rma::PNR_OUTOFMEMORY},
};

TEST(IndexFailures, ReportClockResetStreamDoneThenTheStreamHeader) {
    const auto good = writer::buildRecording(writer::RecordingPlan{});
    for (const Failure& failure : kFailures) {
        for (const bool withSink : {true, false}) {
            SCOPED_TRACE(std::string(failure.name) + (withSink ? "" : ", no error sink"));
            ComponentUnderTest c(good, {.offerSink = withSink});
            ObservedContext observed(c, withSink);
            ASSERT_EQ(c.plugin->InitPlugin(observed.unknown()), rma::PNR_OK);
            c.format->InitFileFormat(nullptr, c.host.formatResponse(), c.host.fileObject());
            c.format->GetFileHeader();
            c.format->GetStreamHeader(0);
            ASSERT_EQ(c.playToEnd(2).size(), 2u);
            ASSERT_TRUE(c.holdsIndex());
            ASSERT_EQ(c.component->currentPacketTime(), 2u * 66u);

            writer::RecordingPlan broken;
            failure.breakRecording(broken);
            auto& ledger = c.host.ledger();
            auto file2 = rma::RefPtr<host::MemoryFileObject>::adopt(ledger.make<host::MemoryFileObject>(
                host::Origin::Host, "broken file", ledger, writer::buildRecording(broken)));
            failure.inject(c, *file2.get(), *observed.factory.get());
            ASSERT_EQ(c.format->InitFileFormat(nullptr, c.host.formatResponse(), file2.get()), rma::PNR_OK);
            ASSERT_EQ(c.format->GetFileHeader(), rma::PNR_OK);
            ASSERT_EQ(c.events().back().kind, EventKind::FileHeaderReady);
            ASSERT_EQ(c.events().back().status, rma::PNR_OK);

            struct Inside {
                State state;
                bool holdsIndex;
                rma::UINT32 packetTime;
                std::size_t reports;
            };
            std::vector<Inside> atStreamDone;
            c.host.response().onAnswer = [&](const FormatResponse::Event& event) {
                if (event.kind == EventKind::StreamDone) {
                    atStreamDone.push_back({c.component->readerState(), c.holdsIndex(),
                                            c.component->currentPacketTime(),
                                            c.host.sink().reports().size()});
                }
            };
            const std::size_t before = c.events().size();
            EXPECT_EQ(c.format->GetStreamHeader(0), rma::PNR_OK);
            c.host.response().onAnswer = nullptr;

            // StreamDone (0), then the waiting request's answer with the stream header.
            ASSERT_EQ(c.events().size(), before + 2);
            const auto& done = c.events()[before];
            const auto& answer = c.events()[before + 1];
            EXPECT_EQ(done.kind, EventKind::StreamDone);
            EXPECT_EQ(done.stream, 0u);
            EXPECT_EQ(answer.kind, EventKind::StreamHeaderReady);
            EXPECT_EQ(answer.status, failure.code);
            ASSERT_NE(answer.values, nullptr);
            EXPECT_EQ(answer.values->names(), kAllTen);
            ASSERT_EQ(atStreamDone.size(), 1u);
            EXPECT_EQ(atStreamDone[0].state, State::Ready);
            EXPECT_FALSE(atStreamDone[0].holdsIndex);
            EXPECT_EQ(atStreamDone[0].packetTime, 0u);
            EXPECT_EQ(atStreamDone[0].reports, withSink ? 1u : 0u);  // the report comes first

            const auto& reports = c.host.sink().reports();
            if (withSink) {
                ASSERT_EQ(reports.size(), 1u);
                EXPECT_EQ(reports[0].severity, 3u);
                EXPECT_EQ(reports[0].code, failure.code);
                EXPECT_EQ(reports[0].userCode, 0u);
                EXPECT_EQ(reports[0].text, std::optional<std::string>(failure.text));
                EXPECT_FALSE(reports[0].moreInfo.has_value());
            } else {
                EXPECT_TRUE(reports.empty());
            }

            // The chain ended where the index failed: no seek to the first frame.
            const auto& calls = file2->calls();
            EXPECT_EQ(calls.back().op, Op::Read) << file2->describeCalls();
            for (const auto& call : calls) {
                EXPECT_FALSE(call.op == Op::Seek && call.argument == 2048) << file2->describeCalls();
            }

            // Afterwards the stream is over and there is nothing to seek in.
            EXPECT_EQ(c.component->readerState(), State::Ready);
            EXPECT_FALSE(c.holdsIndex());
            const std::size_t callsBefore = calls.size();
            EXPECT_EQ(c.format->GetPacket(0), rma::PNR_OK);
            EXPECT_EQ(c.events().back().kind, EventKind::StreamDone);
            EXPECT_EQ(c.format->Seek(0), rma::PNR_UNEXPECTED);
            EXPECT_EQ(c.format->Seek(5000), rma::PNR_UNEXPECTED);
            EXPECT_EQ(file2->calls().size(), callsBefore);
            EXPECT_EQ(c.component->readerState(), State::Ready);
            EXPECT_EQ(c.events().size(), before + 3);

            file2.reset();
            observed.release();
            EXPECT_EQ(c.finish(), "");
        }
    }
}

// The host may close from inside StreamDone: nothing that the failure path
// touches afterwards is gone, and nothing is left behind.
TEST(IndexFailures, CloseFromInsideStreamDone) {
    writer::RecordingPlan plan;
    plan.indexId = "JUNK";
    ComponentUnderTest c(plan);
    c.open();
    c.format->GetFileHeader();
    c.host.response().onAnswer = [&](const FormatResponse::Event& event) {
        if (event.kind == EventKind::StreamDone) {
            c.format->Close();
        }
    };
    EXPECT_EQ(c.format->GetStreamHeader(0), rma::PNR_OK);
    c.host.response().onAnswer = nullptr;
    const auto kinds = c.kinds();
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(
        std::vector<EventKind>(kinds.begin(), kinds.begin() + 3),
        (std::vector<EventKind>{EventKind::InitDone, EventKind::FileHeaderReady, EventKind::StreamDone}));
    EXPECT_TRUE(c.host.file().closed());
    EXPECT_EQ(c.reports(), std::vector<std::string>{kNoIndex});
    EXPECT_EQ(c.finish(), "");
}

// Neither a stream header set nor an index: StreamDone, then the answer with
// the failure's code and no set.
TEST(IndexFailures, WithoutStreamHeaderSetTheAnswerCarriesNoSet) {
    writer::RecordingPlan plan;
    plan.indexId = "idx0";
    ComponentUnderTest c(plan);
    c.open();
    c.format->GetFileHeader();
    c.host.factory().failKindCall(host::Kind::Values, 2);
    EXPECT_EQ(c.format->GetStreamHeader(0), rma::PNR_OK);
    EXPECT_EQ(c.kinds(), (std::vector<EventKind>{EventKind::InitDone, EventKind::FileHeaderReady,
                                                 EventKind::StreamDone, EventKind::StreamHeaderReady}));
    EXPECT_EQ(c.events().back().status, rma::PNR_INVALID_FILE);
    EXPECT_EQ(c.events().back().header.get(), nullptr);
    EXPECT_EQ(c.reports(), std::vector<std::string>{kNoIndex});
    EXPECT_EQ(c.component->readerState(), State::Ready);
    EXPECT_EQ(c.finish(), "");
}

// Before any stream header there is no index: the stream ends at once and
// nothing can be sought.
TEST(IndexFailures, BeforeAnyStreamHeaderThereIsNoIndex) {
    ComponentUnderTest c(writer::RecordingPlan{});
    c.open();
    c.format->GetFileHeader();
    ASSERT_FALSE(c.holdsIndex());
    c.host.file().clearCalls();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(c.format->GetPacket(0), rma::PNR_OK);
        EXPECT_EQ(c.events().back().kind, EventKind::StreamDone);
        EXPECT_EQ(c.events().back().stream, 0u);
    }
    EXPECT_EQ(c.format->Seek(0), rma::PNR_UNEXPECTED);
    EXPECT_TRUE(c.host.file().calls().empty());
    EXPECT_EQ(c.component->readerState(), State::Ready);
    EXPECT_EQ(c.component->currentPacketTime(), 0u);
    EXPECT_EQ(c.finish(), "");
}

}  // namespace
}  // namespace zevr::test
