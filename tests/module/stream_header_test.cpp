// GetStreamHeader (0): the ten properties, their values and order, the MIME
// type buffer, a missing property set or buffer, the index body read, and a
// second request replacing what the first left.
#include <gtest/gtest.h>

#include <string>

#include "host/fragment_reader.h"
#include "reader_test_support.h"

namespace zevr::test {
namespace {

using Op = host::MemoryFileObject::Op;
using PropertyKind = host::Values::PropertyKind;

const std::vector<std::string> kAllTen = {"StreamNumber",  "Duration",     "AvgBitRate", "Preroll",
                                          "Width",         "Height",       "MimeType",   "MaxBitRate",
                                          "MaxPacketSize", "AvgPacketSize"};

const FormatResponse::Event& askStreamHeader(ComponentUnderTest& c) {
    const std::size_t before = c.events().size();
    EXPECT_EQ(c.format->GetStreamHeader(0), rma::PNR_OK);
    c.host.file().pumpAll();
    EXPECT_EQ(c.events().size(), before + 1);
    EXPECT_EQ(c.events().back().kind, EventKind::StreamHeaderReady);
    return c.events().back();
}

// Opens the file and answers both headers; the stream header set.
const host::Values* streamHeaderOf(ComponentUnderTest& c) {
    c.open();
    const std::size_t before = c.events().size();
    c.format->GetFileHeader();
    c.host.file().pumpAll();
    EXPECT_EQ(c.events().size(), before + 1);
    const auto& answer = askStreamHeader(c);
    EXPECT_EQ(answer.status, rma::PNR_OK);
    return answer.values;
}

TEST(StreamHeader, TenPropertiesInTheirOrder) {
    ComponentUnderTest c(writer::RecordingPlan{});
    const host::Values* found = streamHeaderOf(c);
    ASSERT_NE(found, nullptr);
    const host::Values& header = *found;
    EXPECT_EQ(header.names(), kAllTen);
    for (const auto& property : header.properties()) {
        SCOPED_TRACE(property.name);
        EXPECT_EQ(property.kind, property.name == "MimeType" ? PropertyKind::CString : PropertyKind::ULONG32);
    }
    EXPECT_EQ(header.ulong32("StreamNumber"), 0u);
    EXPECT_EQ(header.ulong32("MaxPacketSize"), 500u);
    EXPECT_EQ(header.ulong32("AvgPacketSize"), 500u);
    EXPECT_EQ(c.finish(), "");
}

TEST(StreamHeader, ValuesFromTheMainHeader) {
    struct Case {
        const char* name;
        std::uint32_t microSecPerFrame, totalFrames, preroll, riffSize, width, height;
        std::uint32_t duration, avgBitRate;
    };
    // clang-format off
    const Case cases[] = {
        {"66666 us, 300 frames, preroll 1000",       66666, 300, 1000, 1000000, 320, 240, 19800, 400000},
        {"1999 us: a period of 1 ms",                1999, 5000, 0, 1000000, 640, 480, 5000, 1600000},
        {"1999 ms in all count as 1 s",              1999, 999, 1000, 123457, 1, 2, 999, 987656},
        {"below 1000 ms divides by 1 s",             66666, 10, 0, 5000, 176, 144, 660, 40000},
        {"exactly 1000 ms",                          1000, 500, 500, 7777, 352, 288, 500, 62216},
        {"period 0: Duration 0",                     999, 16, 2500, 100000, 8, 8, 0, 400000},
        {"division before the factor 8",             1500, 1999, 1, 1000001, 720, 576, 1999, 4000000},
        {"bit rate wraps at 32 bits",                66666, 16, 0, 0xFFFFFFFF, 320, 240, 1056, 0xFFFFFFF8},
        {"Duration wraps at 32 bits",                0xFFFFFFFF, 1001, 0, 1000000, 320, 240, 4294671, 1856},
        {"Duration plus preroll wraps at 32 bits",   66666, 16, 0xFFFFFFFF, 1000, 320, 240, 1056, 8000},
        {"little-endian words",                      66666, 16, 0x00010203, 0x01020304, 0x01020304, 0xA0B0C0D0, 1056, 2018992},
    };
    // clang-format on
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        writer::RecordingPlan plan;
        plan.microSecPerFrame = test.microSecPerFrame;
        plan.totalFramesOverride = test.totalFrames;
        plan.prerollMs = test.preroll;
        plan.riffSizeOverride = test.riffSize;
        plan.width = test.width;
        plan.height = test.height;
        ComponentUnderTest c(plan);
        const host::Values* found = streamHeaderOf(c);
        ASSERT_NE(found, nullptr);
        const host::Values& header = *found;
        EXPECT_EQ(header.names(), kAllTen);
        EXPECT_EQ(header.ulong32("StreamNumber"), 0u);
        EXPECT_EQ(header.ulong32("Duration"), test.duration);
        EXPECT_EQ(header.ulong32("AvgBitRate"), test.avgBitRate);
        EXPECT_EQ(header.ulong32("MaxBitRate"), test.avgBitRate);
        EXPECT_EQ(header.ulong32("Preroll"), test.preroll);
        EXPECT_EQ(header.ulong32("Width"), test.width);
        EXPECT_EQ(header.ulong32("Height"), test.height);
        EXPECT_EQ(header.ulong32("MaxPacketSize"), 500u);
        EXPECT_EQ(header.ulong32("AvgPacketSize"), 500u);
        EXPECT_EQ(c.finish(), "");
    }
}

TEST(StreamHeader, MimeTypeBufferHoldsTheTextAndItsZeroByte) {
    ComponentUnderTest c(writer::RecordingPlan{});
    const host::Values* found = streamHeaderOf(c);
    ASSERT_NE(found, nullptr);
    const host::Values& header = *found;
    const host::Values::Property* mime = header.find("MimeType");
    ASSERT_NE(mime, nullptr);
    const std::string text = "application/x-zevrolan_video";
    ASSERT_EQ(mime->bytes.size(), text.size() + 1);
    EXPECT_EQ(mime->bytes.back(), 0u);
    EXPECT_EQ(std::string(mime->bytes.begin(), mime->bytes.end() - 1), text);
    EXPECT_EQ(header.cstring("MimeType"), text);
    // The component gave back its own reference: the set's is the only one.
    const auto buffers = c.host.factory().made(host::Kind::Buffer);
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(buffers[0]->count(), 1u);
    EXPECT_EQ(c.finish(), "");
}

TEST(StreamHeader, WithoutTheMimeTypeBufferTheOtherNineAreSetInOrder) {
    ComponentUnderTest c(writer::RecordingPlan{});
    c.host.factory().failKind(host::Kind::Buffer);
    const host::Values* found = streamHeaderOf(c);
    ASSERT_NE(found, nullptr);
    const host::Values& header = *found;
    std::vector<std::string> nine = kAllTen;
    std::erase(nine, "MimeType");
    EXPECT_EQ(header.names(), nine);
    EXPECT_EQ(header.ulong32("Duration"), 66u * 16u);
    EXPECT_TRUE(c.holdsIndex());
    EXPECT_TRUE(c.host.sink().reports().empty());
    EXPECT_EQ(c.finish(), "");
}

// Without a stream header set the chain still loads the index and seeks to
// the first frame; the answer has no set and cannot report success, and no
// frame count was taken, so the stream ends at once.
TEST(StreamHeader, SetThatCannotBeCreatedIsAnsweredOutOfMemoryAfterTheWholeChain) {
    for (const rma::PN_RESULT seekStatus : {rma::PNR_OK, rma::PNR_INVALID_FILE}) {
        SCOPED_TRACE(seekStatus);
        const auto file = writer::buildRecording(writer::RecordingPlan{});
        ComponentUnderTest c(file);
        c.open();
        c.format->GetFileHeader();
        c.host.factory().failKindCall(host::Kind::Values, 2);  // the first was the file header's
        if (seekStatus != rma::PNR_OK) {
            c.host.file().addFault({.op = Op::Seek, .nth = 4, .status = seekStatus});
        }
        c.host.file().clearCalls();
        const auto& answer = askStreamHeader(c);
        EXPECT_EQ(answer.status, rma::PNR_OUTOFMEMORY);
        EXPECT_EQ(answer.header.get(), nullptr);
        EXPECT_EQ(c.host.file().calls().size(), 6u) << c.host.file().describeCalls();
        EXPECT_EQ(c.host.file().calls().back(), (host::MemoryFileObject::Call{Op::Seek, 2048}));
        EXPECT_TRUE(c.holdsIndex());
        EXPECT_EQ(c.component->readerState(), State::Ready);
        EXPECT_TRUE(c.host.sink().reports().empty());

        c.host.file().clearCalls();
        ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
        EXPECT_TRUE(c.host.file().calls().empty());
        EXPECT_EQ(c.events().back().kind, EventKind::StreamDone);
        EXPECT_EQ(c.finish(), "");
    }
}

TEST(StreamHeader, OnlyStreamZeroIsServed) {
    ComponentUnderTest c(writer::RecordingPlan{});
    c.open();
    c.format->GetFileHeader();
    c.host.file().clearCalls();
    const std::size_t answers = c.events().size();
    for (const rma::UINT16 stream : {1, 2, 0xFFFF}) {
        EXPECT_EQ(c.format->GetStreamHeader(stream), rma::PNR_UNEXPECTED);
    }
    EXPECT_TRUE(c.host.file().calls().empty());
    EXPECT_EQ(c.events().size(), answers);
    EXPECT_EQ(c.component->readerState(), State::Ready);
    EXPECT_EQ(askStreamHeader(c).status, rma::PNR_OK);
    EXPECT_EQ(c.finish(), "");
}

TEST(StreamHeader, IndexBodyReadTakesThePadByteOfAnOddSize) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> indexSize;  // else 16 entries of 16 bytes
        std::size_t trailer;                     // bytes behind the entries, so the read is whole
        rma::UINT32 bodyRead;
    };
    const Case cases[] = {
        {"256, as written", std::nullopt, 0, 256},
        {"1601", 1601, 1602 - 256, 1602},
        {"257", 257, 2, 258},
        {"0", 0, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        writer::RecordingPlan plan;
        plan.indexSizeOverride = test.indexSize;
        plan.trailer.assign(test.trailer, 0xA5);
        ComponentUnderTest c(plan);
        c.open();
        c.format->GetFileHeader();
        c.host.file().clearCalls();
        EXPECT_EQ(askStreamHeader(c).status, rma::PNR_OK);
        const auto& calls = c.host.file().calls();
        ASSERT_EQ(calls.size(), 6u) << c.host.file().describeCalls();
        EXPECT_EQ(calls[3], (host::MemoryFileObject::Call{Op::Read, 8}));
        EXPECT_EQ(calls[4], (host::MemoryFileObject::Call{Op::Read, test.bodyRead}));
        EXPECT_EQ(calls[5], (host::MemoryFileObject::Call{Op::Seek, 2048}));
        EXPECT_TRUE(c.holdsIndex());
        // The frames the index holds play; the 16 written entries cover them all.
        const std::size_t expectedFrames = test.bodyRead >= 256 ? 16 : 0;
        std::size_t frames = 0;
        for (const auto* packet : c.playToEnd()) {
            const auto decoded = host::decodeFragment(packet->payload);
            ASSERT_TRUE(decoded.ok());
            frames += decoded.fragment.fragmentNumber + 1 == decoded.fragment.fragmentCount ? 1 : 0;
        }
        EXPECT_EQ(frames, expectedFrames);
        EXPECT_EQ(c.events().back().kind, EventKind::StreamDone);
        EXPECT_EQ(c.finish(), "");
    }
}

// The second stream header gives back the index buffer, the index holder
// and the stream header of the first, in that order, before it makes the
// new set; the host's own reference keeps the first stream header readable.
TEST(StreamHeader, SecondRequestGivesBackTheFirstHeaderAndIndexBeforeStoringNewOnes) {
    ComponentUnderTest c(writer::RecordingPlan{}, {.recordOrder = true});
    ObservedContext observed(c, true);
    ASSERT_EQ(c.plugin->InitPlugin(observed.unknown()), rma::PNR_OK);
    c.format->InitFileFormat(nullptr, c.host.formatResponse(), c.host.fileObject());
    c.format->GetFileHeader();
    const host::Values* first = askStreamHeader(c).values;
    ASSERT_NE(first, nullptr);
    c.playToEnd(2);
    const host::Values* second = askStreamHeader(c).values;
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);

    // Values 1: file header; 2: first stream header; 3: first index holder;
    // 4: second stream header. Reads: 1 file header, 2 region, 3 index chunk
    // header, 4 index body.
    const auto creations = observed.factory->valuesCreations();
    ASSERT_EQ(creations.size(), 5u);
    const std::size_t newHeader = creations[3];
    const auto& ledger = c.host.ledger();
    const std::size_t indexBufferGone = releasePosition(ledger, "read 4", 1);  // after the file object's
    const std::size_t holderGone = releasePosition(ledger, "Values 3");
    const std::size_t headerGone = releasePosition(ledger, "Values 2");
    ASSERT_NE(indexBufferGone, std::string::npos);
    ASSERT_NE(holderGone, std::string::npos);
    ASSERT_NE(headerGone, std::string::npos);
    EXPECT_LT(indexBufferGone, holderGone);
    EXPECT_LT(holderGone, headerGone);
    EXPECT_LT(headerGone, newHeader);
    EXPECT_EQ(ledger.refLog()[holderGone].countAfter, 0u);
    EXPECT_EQ(ledger.refLog()[headerGone].countAfter, 1u);  // the host's

    EXPECT_EQ(first->count(), 1u);
    EXPECT_EQ(first->names(), kAllTen);
    EXPECT_EQ(second->count(), 2u);  // the component's and the host's
    EXPECT_TRUE(c.holdsIndex());
    observed.release();
    EXPECT_EQ(c.finish(), "");
}

// The region read must reach the movi list size: 1956 bytes are enough.
TEST(StreamHeader, RegionReadOf1956BytesIsEnough) {
    const auto file = writer::buildRecording(writer::RecordingPlan{});
    ComponentUnderTest c(file);
    c.open();
    c.format->GetFileHeader();
    c.host.file().addFault(
        {.op = Op::Read, .nth = 2, .action = host::MemoryFileObject::FaultAction::ShortRead, .limit = 1956});
    // The short read leaves the file 4 bytes early; the index seek is absolute.
    const auto& answer = askStreamHeader(c);
    EXPECT_EQ(answer.status, rma::PNR_OK);
    const std::uint32_t moviSize =
        file[2040] | (file[2041] << 8) | (file[2042] << 16) | (static_cast<std::uint32_t>(file[2043]) << 24);
    EXPECT_EQ(c.host.file().describeCalls(), "Init 5, Seek 0, Read 88, Seek 88, Read 1960, Seek " +
                                                 std::to_string(2044 + moviSize) +
                                                 ", Read 8, Read 256, Seek 2048");
    EXPECT_TRUE(c.host.sink().reports().empty());
    EXPECT_EQ(c.finish(), "");
}

// An index that holds fewer whole entries than the frame count: the frames
// delivered are those it holds, and no entry past its bytes is read.
TEST(StreamHeader, IndexWithFewerEntriesThanFramesDeliversTheEntriesItHolds) {
    struct Case {
        const char* name;
        std::optional<std::size_t> entriesWritten;
        std::optional<rma::UINT32> bodyDelivered;  // a short index body read
        std::size_t frames;
    };
    const Case cases[] = {
        {"5 entries written", 5, std::nullopt, 5},
        {"body read cut at 5 entries and 7 bytes", std::nullopt, 5 * 16 + 7, 5},
        {"body read cut at 15 bytes", std::nullopt, 15, 0},
        {"no entry written", 0, std::nullopt, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        writer::RecordingPlan plan;
        plan.indexEntryCount = test.entriesWritten;
        ComponentUnderTest c(plan);
        if (test.bodyDelivered) {
            c.host.file().addFault({.op = Op::Read,
                                    .nth = 4,
                                    .action = host::MemoryFileObject::FaultAction::ShortRead,
                                    .limit = *test.bodyDelivered});
        }
        const host::Values* header = streamHeaderOf(c);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->ulong32("Duration"), 66u * 16u);  // the main header's frame count
        std::size_t frames = 0;
        for (const auto* packet : c.playToEnd()) {
            const auto decoded = host::decodeFragment(packet->payload);
            ASSERT_TRUE(decoded.ok());
            EXPECT_LT(decoded.fragment.frameNumber, test.frames);
            frames += decoded.fragment.fragmentNumber + 1 == decoded.fragment.fragmentCount ? 1 : 0;
        }
        EXPECT_EQ(frames, test.frames);
        EXPECT_EQ(c.events().back().kind, EventKind::StreamDone);
        EXPECT_EQ(c.component->currentFrameNumber(), test.frames);
        EXPECT_TRUE(c.host.sink().reports().empty());
        // Every further request ends the stream again without a read.
        const std::size_t calls = c.host.file().calls().size();
        EXPECT_EQ(c.format->GetPacket(0), rma::PNR_OK);
        EXPECT_EQ(c.events().back().kind, EventKind::StreamDone);
        EXPECT_EQ(c.host.file().calls().size(), calls);
        EXPECT_EQ(c.finish(), "");
    }
}

// Without a file header the main header is all zeros from construction: the
// stream header says so, the chain runs on the file's own movi list size,
// there is no frame to deliver and no period to seek by.
TEST(StreamHeader, BeforeAnyFileHeaderTheValuesAreZero) {
    ComponentUnderTest c(writer::RecordingPlan{});
    c.open();
    const auto& answer = askStreamHeader(c);
    EXPECT_EQ(answer.status, rma::PNR_OK);
    ASSERT_NE(answer.values, nullptr);
    EXPECT_EQ(answer.values->names(), kAllTen);
    for (const char* name : {"Duration", "AvgBitRate", "Preroll", "Width", "Height", "MaxBitRate"}) {
        EXPECT_EQ(answer.values->ulong32(name), 0u) << name;
    }
    EXPECT_TRUE(c.holdsIndex());
    c.host.file().clearCalls();
    EXPECT_EQ(c.format->GetPacket(0), rma::PNR_OK);
    EXPECT_EQ(c.events().back().kind, EventKind::StreamDone);
    EXPECT_EQ(c.format->Seek(0), rma::PNR_UNEXPECTED);
    EXPECT_TRUE(c.host.file().calls().empty());
    EXPECT_EQ(c.finish(), "");
}

}  // namespace
}  // namespace zevr::test
