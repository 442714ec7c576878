// GetFileHeader: the signature and version test over the first 88 bytes, the
// one-stream property set, the report for a refused file, and what a short
// or failed read and a missing property set lead to.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "reader_test_support.h"

namespace zevr::test {
namespace {

using Op = host::MemoryFileObject::Op;
using Fault = host::MemoryFileObject::Fault;
using FaultAction = host::MemoryFileObject::FaultAction;

// The component's answer to one GetFileHeader on an opened file.
const FormatResponse::Event& askFileHeader(ComponentUnderTest& c) {
    // The count taken here lets the check below prove that one request brings exactly one new
    // event.
    const std::size_t before = c.events().size();
    EXPECT_EQ(c.format->GetFileHeader(), rma::PNR_OK);
    // With a deferred file object the queued seek and read complete here; with an immediate one
    // the answer has already come inside the request. The helper therefore serves both modes.
    c.host.file().pumpAll();
    EXPECT_EQ(c.events().size(), before + 1);
    EXPECT_EQ(c.events().back().kind, EventKind::FileHeaderReady);
    // This holds for refused files as well: the reader must be ready for the next request whatever
    // the answer's status, and some tests go on to ask for the stream header.
    EXPECT_EQ(c.component->readerState(), State::Ready);
    // The reference leads into the recorded events themselves, so callers look at the answer
    // before they make another request.
    return c.events().back();
}

// Accepted and refused files both carry this set, so both helpers below use it. The ASSERT leaves
// only this function when the set is missing; the calling test goes on.
void expectOneStream(const FormatResponse::Event& answer) {
    ASSERT_NE(answer.values, nullptr);
    EXPECT_EQ(answer.values->names(), std::vector<std::string>{"StreamCount"});
    EXPECT_EQ(answer.values->ulong32("StreamCount"), 1u);
}

// Accepted means that the bytes passed, not that the read succeeded: a status other than PNR_OK
// can be given for a read whose failure code is passed on.
void expectAccepted(ComponentUnderTest& c, const FormatResponse::Event& answer,
                    rma::PN_RESULT status = rma::PNR_OK) {
    EXPECT_EQ(answer.status, status);
    expectOneStream(answer);
    // The sink is looked at as a whole, so this fits only a component that has reported nothing
    // since it was made.
    EXPECT_TRUE(c.host.sink().reports().empty());
}

void expectRefused(ComponentUnderTest& c, const FormatResponse::Event& answer) {
    EXPECT_EQ(answer.status, rma::PNR_INVALID_FILE);
    expectOneStream(answer);
    const auto& reports = c.host.sink().reports();
    // Exactly one report over the component's whole life, so a component can go through this check
    // for one refusal only. The ASSERT also guards the indexing below.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].severity, 3u);
    EXPECT_EQ(reports[0].code, rma::PNR_INVALID_FILE);
    EXPECT_EQ(reports[0].userCode, 0u);
    EXPECT_EQ(reports[0].text, std::optional<std::string>("Invalid file format"));
    EXPECT_FALSE(reports[0].moreInfo.has_value());
}

TEST(FileHeader, VersionsUpToOnePointZeroAreAccepted) {
    struct Version {
        std::uint8_t major, minor, byte78, byte79;
        bool accepted;
    };
    // The limit is on major and minor taken together, major first: 0.255 passes although its minor
    // is large, and 1.1 is already too high. Bytes 78 and 79 take no part: 1.0 with both at 0xFF
    // still passes, and 2.0 is refused with either filling.
    const Version versions[] = {
        {0, 0, 0, 0, true},       {0, 9, 0, 0, true},       {0, 255, 0, 0, true},      {1, 0, 0, 0, true},
        {1, 0, 0xFF, 0xFF, true}, {0, 0, 0x12, 0x80, true}, {1, 1, 0, 0, false},       {1, 255, 0, 0, false},
        {2, 0, 0, 0, false},      {255, 0, 0, 0, false},    {2, 0, 0xFF, 0xFF, false},
    };
    for (const Version& v : versions) {
        SCOPED_TRACE(std::to_string(v.major) + "." + std::to_string(v.minor) + " bytes 78/79 " +
                     std::to_string(v.byte78) + "/" + std::to_string(v.byte79));
        writer::RecordingPlan plan;
        plan.versionMajor = v.major;
        plan.versionMinor = v.minor;
        plan.reservedByte78 = v.byte78;
        plan.reservedByte79 = v.byte79;
        // Each row needs its own component, because the helpers count reports from its beginning.
        ComponentUnderTest c(plan);
        c.open();
        const auto& answer = askFileHeader(c);
        if (v.accepted) {
            expectAccepted(c, answer);
        } else {
            expectRefused(c, answer);
        }
        EXPECT_EQ(c.finish(), "");
    }
}

TEST(FileHeader, SignatureMustMatchByteForByte) {
    struct Signature {
        std::array<std::uint8_t, 4> bytes;
        bool accepted;
    };
    // The refused rows each miss in a different way: a zero or an underscore in place of the final
    // space, one or all letters in lower case, the right bytes shifted by one place, and wholly
    // different bytes.
    const Signature signatures[] = {
        {{'Z', 'V', 'R', ' '}, true},  {{'Z', 'V', 'R', 0}, false},   {{'z', 'v', 'r', ' '}, false},
        {{'Z', 'V', 'r', ' '}, false}, {{'z', 'V', 'R', ' '}, false}, {{'Z', 'V', 'R', '_'}, false},
        {{' ', 'Z', 'V', 'R'}, false}, {{'A', 'V', 'I', ' '}, false}, {{0, 0, 0, 0}, false},
    };
    for (const Signature& s : signatures) {
        writer::RecordingPlan plan;
        plan.signature = writer::FourCC::fromBytes(s.bytes);
        SCOPED_TRACE(plan.signature.printable());
        ComponentUnderTest c(plan);
        c.open();
        const auto& answer = askFileHeader(c);
        if (s.accepted) {
            expectAccepted(c, answer);
        } else {
            expectRefused(c, answer);
        }
        EXPECT_EQ(c.finish(), "");
    }
}

TEST(FileHeader, AnythingInTheFirst72BytesIsAccepted) {
    struct Filler {
        const char* name;
        // A plain function pointer from offset to byte value, which the lambdas below convert to
        // because they capture nothing.
        std::uint8_t (*byte)(std::size_t);
    };
    // The pattern wraps at 256: offset 7 gives 7 * 37 + 11 = 270, stored as 14. The last filler
    // repeats every four bytes, so the signature's text stands at offsets 0, 4 and so on up to 68.
    const Filler fillers[] = {
        {"zeros", [](std::size_t) -> std::uint8_t { return 0; }},
        {"0xFF", [](std::size_t) -> std::uint8_t { return 0xFF; }},
        {"a pattern", [](std::size_t i) { return static_cast<std::uint8_t>(i * 37 + 11); }},
        {"\"ZVR \" over and over", [](std::size_t i) { return static_cast<std::uint8_t>("ZVR "[i % 4]); }},
    };
    for (const Filler& filler : fillers) {
        SCOPED_TRACE(filler.name);
        auto file = writer::buildRecording(writer::RecordingPlan{});
        // The bytes are overwritten in the finished file, and the loop stops at offset 71, so
        // everything from 72 on stays as the writer built it.
        for (std::size_t i = 0; i < 72; ++i) {
            file[i] = filler.byte(i);
        }
        ComponentUnderTest c(file);
        c.open();
        expectAccepted(c, askFileHeader(c));
        EXPECT_EQ(c.finish(), "");
    }
}

TEST(FileHeader, ReadStatusIsPassedOnUnchangedForAnAcceptedFile) {
    struct Case {
        rma::PN_RESULT status;
        bool validBytes;
        rma::PN_RESULT expected;
    };
    // Two rules meet here. With valid bytes the read's status comes back as it is, 0x00000001
    // included. With refused bytes the refusal wins: 0x80004005 in the last row turns into
    // PNR_INVALID_FILE.
    const Case cases[] = {
        {0x80004005u, true, 0x80004005u},
        {rma::PNR_OUTOFMEMORY, true, rma::PNR_OUTOFMEMORY},
        {rma::PNR_UNEXPECTED, true, rma::PNR_UNEXPECTED},
        {0x00000001u, true, 0x00000001u},
        {0x80004005u, false, rma::PNR_INVALID_FILE},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.status) + (test.validBytes ? " valid" : " refused"));
        writer::RecordingPlan plan;
        if (!test.validBytes) {
            // Version 3 is above the limit of 1.0, so the bytes are refused whatever status the
            // read has.
            plan.versionMajor = 3;
        }
        const auto file = writer::buildRecording(plan);
        ComponentUnderTest c(file, deferred());
        c.open();
        ASSERT_EQ(c.format->GetFileHeader(), rma::PNR_OK);
        ASSERT_TRUE(c.host.file().pump());  // Seek 0
        // Only the seek has completed, and its completion has started the read. The read must be
        // the outstanding operation before the next line completes it with the chosen status.
        ASSERT_EQ(c.component->readerState(), State::FileHeaderRead);
        EXPECT_EQ(completeLastReadWith(c, file, test.status), rma::PNR_OK);
        ASSERT_EQ(c.events().back().kind, EventKind::FileHeaderReady);
        if (test.validBytes) {
            expectAccepted(c, c.events().back(), test.expected);
        } else {
            expectRefused(c, c.events().back());
        }
        EXPECT_EQ(c.finish(), "");
    }
}

// A read that delivers fewer than 84 bytes is refused. The bytes it did
// deliver land in the main header and the rest of it is zero, which shows in
// the stream header computed from it afterwards. The first read of each case
// is whole, so that zeros cannot come from construction.
TEST(FileHeader, ShortReadIsRefusedAndNothingPastTheDeliveredBytesIsUsed) {
    struct Case {
        const char* name;
        FaultAction action;
        rma::UINT32 limit;
        bool accepted;
        rma::UINT32 width, height, preroll, duration;
    };
    // Frame period 66 ms, 16 frames, 320 x 240, preroll 0x05000123.
    const Case cases[] = {
        {"null buffer", FaultAction::NullBuffer, 0, false, 0, 0, 0, 0},
        {"no bytes", FaultAction::ShortRead, 0, false, 0, 0, 0, 0},
        {"40 bytes", FaultAction::ShortRead, 40, false, 0, 0, 0, 0},
        {"83 bytes", FaultAction::ShortRead, 83, false, 320, 240, 0x000123, 66 * 16},
        {"84 bytes", FaultAction::ShortRead, 84, true, 320, 240, 0x05000123, 66 * 16},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        writer::RecordingPlan plan;
        // The preroll is stored low byte first at offsets 80 to 83, as 23 01 00 05. A read of 83
        // bytes loses just the 05, so 0x05000123 shows as 0x000123, while width, height and the
        // duration of 66 * 16 = 1056 ms are already complete.
        plan.prerollMs = 0x05000123;
        ComponentUnderTest c(plan);
        c.open();
        expectAccepted(c, askFileHeader(c));
        // Opening reads nothing, so the request above made read 1 and the fault strikes the read
        // of the request that follows.
        c.host.file().addFault({.op = Op::Read, .nth = 2, .action = test.action, .limit = test.limit});
        const auto& answer = askFileHeader(c);
        if (test.accepted) {
            expectAccepted(c, answer);
        } else {
            expectRefused(c, answer);
        }
        // The stream header can be asked for even after a refused file header, which is what makes
        // the main header's contents visible here. No pumping is needed, as this file object
        // completes inside the call.
        ASSERT_EQ(c.format->GetStreamHeader(0), rma::PNR_OK);
        ASSERT_EQ(c.events().back().kind, EventKind::StreamHeaderReady);
        const host::Values* header = c.events().back().values;
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->ulong32("Width"), test.width);
        EXPECT_EQ(header->ulong32("Height"), test.height);
        EXPECT_EQ(header->ulong32("Preroll"), test.preroll);
        EXPECT_EQ(header->ulong32("Duration"), test.duration);
        EXPECT_EQ(c.finish(), "");
    }
}

TEST(FileHeader, SetThatCannotBeCreatedIsAnsweredOutOfMemoryWithoutReport) {
    writer::RecordingPlan plan;
    plan.versionMajor = 7;  // a file that would be refused, so a report would show
    ComponentUnderTest c(plan);
    c.open();
    // Set only after opening, so that the failure meets the file header request.
    c.host.factory().failKind(host::Kind::Values);
    const auto& answer = askFileHeader(c);
    EXPECT_EQ(answer.status, rma::PNR_OUTOFMEMORY);
    EXPECT_EQ(answer.header.get(), nullptr);
    EXPECT_TRUE(c.host.sink().reports().empty());
    EXPECT_EQ(c.finish(), "");
}

TEST(FileHeader, SetThatCannotBeCreatedLeavesTheMainHeaderUntouched) {
    ComponentUnderTest c(writer::RecordingPlan{});
    c.open();
    expectAccepted(c, askFileHeader(c));
    // The second file header set fails and its read delivers nothing: had the
    // main header been rewritten, the stream header would show zeros.
    c.host.factory().failKindCall(host::Kind::Values, 2);
    // Both faults strike the second request: the first one used up one set and one read.
    c.host.file().addFault({.op = Op::Read, .nth = 2, .action = FaultAction::ShortRead, .limit = 0});
    const auto& answer = askFileHeader(c);
    EXPECT_EQ(answer.status, rma::PNR_OUTOFMEMORY);
    EXPECT_EQ(answer.header.get(), nullptr);
    EXPECT_TRUE(c.host.sink().reports().empty());

    // Only the second set was made to fail, so one can be created again for the stream header.
    ASSERT_EQ(c.format->GetStreamHeader(0), rma::PNR_OK);
    const host::Values* header = c.events().back().values;
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->ulong32("Width"), 320u);
    EXPECT_EQ(header->ulong32("Height"), 240u);
    EXPECT_EQ(header->ulong32("Duration"), 66u * 16u);
    EXPECT_EQ(c.finish(), "");
}

TEST(FileHeader, ComponentKeepsNoReferenceToTheSetAfterTheAnswer) {
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted" : "refused");
        writer::RecordingPlan plan;
        plan.versionMinor = accepted ? 0 : 1;
        ComponentUnderTest c(plan);
        c.open();
        rma::UINT32 countInside = 0;
        c.host.response().onAnswer = [&](const FormatResponse::Event& event) {
            // Counted while the answer is being delivered, when the component has not yet let go
            // of its own reference.
            countInside = event.values->count();
        };
        const auto& answer = askFileHeader(c);
        // The callback refers to a local that is destroyed before the component, so it is removed
        // as soon as it has served.
        c.host.response().onAnswer = nullptr;
        ASSERT_NE(answer.values, nullptr);
        // Inside the answer: the component's and the host's; after it: the host's alone.
        EXPECT_EQ(countInside, 2u);
        EXPECT_EQ(answer.values->count(), 1u);
        const auto made = c.host.factory().made(host::Kind::Values);
        // One set per request, and the host was given that very one; a refusal does not build a
        // second.
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0], static_cast<const host::Tracked*>(answer.values));
        EXPECT_EQ(c.finish(), "");
    }
}

TEST(FileHeader, SecondRequestReadsOffsetZeroAgainWithANewSet) {
    ComponentUnderTest c(writer::RecordingPlan{});
    c.openWithHeaders();
    c.playToEnd(3);
    // Event 0 is the answer to opening, event 1 the file header's. The pointer stays good during
    // the second request because the recorded event keeps its reference to the set.
    const host::Values* first = c.events()[1].values;
    ASSERT_NE(first, nullptr);
    // Forgets the calls made for opening, headers and playing, so that the description below
    // covers the second request alone. Playing has moved the file on, which is why the seek to 0
    // has to appear in it.
    c.host.file().clearCalls();

    const auto& answer = askFileHeader(c);
    EXPECT_EQ(c.host.file().describeCalls(), "Seek 0, Read 88");
    expectAccepted(c, answer);
    EXPECT_NE(answer.values, first);
    EXPECT_EQ(first->count(), 1u);
    EXPECT_EQ(c.finish(), "");
}

TEST(FileHeader, RefusedFileIsReportedBeforeTheAnswer) {
    writer::RecordingPlan plan;
    plan.signature = "ZVRS";
    ComponentUnderTest c(plan);
    c.open();
    // One entry is added per file header answer, holding the number of reports at that moment. The
    // expected {1} thus shows both that the report came first and that there was a single answer.
    std::vector<std::size_t> reportsAtAnswer;
    c.host.response().onAnswer = [&](const FormatResponse::Event& event) {
        if (event.kind == EventKind::FileHeaderReady) {
            reportsAtAnswer.push_back(c.host.sink().reports().size());
        }
    };
    expectRefused(c, askFileHeader(c));
    c.host.response().onAnswer = nullptr;
    EXPECT_EQ(reportsAtAnswer, std::vector<std::size_t>{1});
    EXPECT_EQ(c.finish(), "");
}

// The seek's status is not looked at: the read follows and its bytes decide.
TEST(FileHeader, FailedSeekIsFollowedByTheRead) {
    for (const Mode mode : {Mode::Immediate, Mode::Deferred}) {
        SCOPED_TRACE(mode == Mode::Immediate ? "Immediate" : "Deferred");
        ComponentUnderTest c(writer::RecordingPlan{}, {.mode = mode});
        c.open();
        // This is the first seek since opening, the one to offset 0. The file still stands there,
        // so the read gets the right bytes although the seek failed.
        c.host.file().addFault({.op = Op::Seek, .nth = 1, .status = rma::PNR_INVALID_FILE});
        const auto& answer = askFileHeader(c);
        // The calls were not cleared after opening, so its Init leads the list.
        EXPECT_EQ(c.host.file().describeCalls(), "Init 5, Seek 0, Read 88");
        expectAccepted(c, answer);
        EXPECT_EQ(c.finish(), "");
    }
}

}  // namespace
}  // namespace zevr::test
