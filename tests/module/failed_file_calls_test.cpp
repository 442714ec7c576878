// File calls that return a failure and never complete: the reader takes
// each as completed with the code it returned, a completion that still
// comes for it later is refused, and a host that seeks to recover from a
// failed read gets its seek answered. Which completions are owed for
// displaced operations starts again from nothing with another file object.
#include <gtest/gtest.h>

#include <algorithm>

#include "playback_checks.h"
#include "reader_test_support.h"

namespace zevr::test {
namespace {

constexpr unsigned kFirstFrameRead = 5;  // after 88, 1960, the index chunk and the index

const writer::RecordingPlan& tenFrames() {
    static const writer::RecordingPlan plan = recordingWithLengths(std::vector<std::uint32_t>(10, 50), 4);
    return plan;
}

// The frames delivered from event `from` on: frame `first` and those after it.
void expectFramesFrom(ComponentUnderTest& c, std::size_t from, std::uint32_t first, std::size_t count) {
    const Reassembly played = reassemble(packetsFrom(c.events(), from));
    EXPECT_EQ(played.violations, "");
    ASSERT_EQ(played.frames.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto k = static_cast<std::uint32_t>(first + i);
        EXPECT_EQ(played.frames[i].frameNumber, k);
        EXPECT_EQ(played.frames[i].time, k * kPeriod66);
        EXPECT_EQ(played.frames[i].bytes, travellingBytes(tenFrames(), k));
    }
}

TEST(FailedFileCalls, AFrameReadRefusedByTheFileObjectEndsTheStreamAndALateCompletionIsRefused) {
    for (Mode mode : {Mode::Immediate, Mode::Deferred}) {
        SCOPED_TRACE(mode == Mode::Immediate ? "immediate" : "deferred");
        ComponentUnderTest c(tenFrames(), {.mode = mode});
        c.openWithHeaders();
        c.host.file().addFault(
            fileFault(FileOp::Read, kFirstFrameRead, FaultAction::RefuseCall, 0x80004005u));
        const std::size_t from = c.events().size();
        ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
        // Answered inside the request: nothing is queued to bring it.
        EXPECT_EQ(c.host.file().pending(), 0u);
        EXPECT_EQ(kindsFrom(c.events(), from), std::vector<EventKind>{EventKind::StreamDone});
        EXPECT_EQ(c.reports(), std::vector<std::string>{"Corrupt file: packet Read failed"});

        // The file object breaks its word and completes the read after all.
        const std::vector<std::uint8_t> chunk(8 + 50, 0);
        auto late = hostBuffer(c, chunk, "late read");
        EXPECT_EQ(c.fileResponse->ReadDone(rma::PNR_OK, late.get()), rma::PNR_UNEXPECTED);
        EXPECT_EQ(c.events().size(), from + 1);
        late.reset();

        // The same frame is read again, from where the file stands.
        const std::size_t played = c.events().size();
        c.playToEnd();
        expectFramesFrom(c, played, 0, 10);
        EXPECT_EQ(c.finish(), "");
    }
}

// The way a host recovers from a read that failed: a seek, answered by its
// own completion, and the frames from its key frame on.
TEST(FailedFileCalls, ASeekAfterAFailedReadIsAnsweredAndPlaysOn) {
    for (FaultAction failure : {FaultAction::RefuseCall, FaultAction::FailInCall}) {
        ComponentUnderTest c(tenFrames(), {.mode = Mode::Deferred});
        c.openWithHeaders();
        c.host.file().addFault(fileFault(FileOp::Read, kFirstFrameRead + 1, failure, rma::PNR_INVALID_FILE));
        ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
        c.host.file().pumpAll();
        const std::size_t from = c.events().size();
        ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);  // frame 1: its read fails
        c.host.file().pumpAll();
        ASSERT_EQ(kindsFrom(c.events(), from), std::vector<EventKind>{EventKind::StreamDone});

        const std::size_t seeking = c.events().size();
        ASSERT_EQ(c.format->Seek(5 * kPeriod66), rma::PNR_OK);
        c.host.file().pumpAll();
        ASSERT_EQ(kindsFrom(c.events(), seeking), std::vector<EventKind>{EventKind::SeekDone});
        EXPECT_EQ(c.events().back().status, rma::PNR_OK);
        const std::size_t played = c.events().size();
        c.playToEnd();
        expectFramesFrom(c, played, 4, 6);
        EXPECT_EQ(c.finish(), "");
    }
}

// Each header-phase call refused in turn: the request it serves is
// answered with what that failure leads to, and so are the later ones.
TEST(FailedFileCalls, EveryHeaderCallRefusedStillAnswersItsRequest) {
    struct Case {
        FileOp op;
        unsigned nth;
        EventKind answer;
        rma::PN_RESULT status;  // of that answer
        std::vector<std::string> reports;
    };
    constexpr rma::PN_RESULT kRefusal = rma::PNR_OUTOFMEMORY;
    const Case cases[] = {
        {FileOp::Init, 1, EventKind::InitDone, kRefusal, {}},
        {FileOp::Seek, 1, EventKind::FileHeaderReady, rma::PNR_OK, {}},  // the file stands at 0 already
        {FileOp::Read, 1, EventKind::FileHeaderReady, rma::PNR_INVALID_FILE, {"Invalid file format"}},
        {FileOp::Seek, 2, EventKind::StreamHeaderReady, rma::PNR_OK, {}},  // and at 88 after the file header
        {FileOp::Read, 2, EventKind::StreamHeaderReady, rma::PNR_INVALID_FILE, {"Corrupt file: no index"}},
        {FileOp::Read, 3, EventKind::StreamHeaderReady, rma::PNR_INVALID_FILE, {"Corrupt file: no index"}},
        {FileOp::Read, 4, EventKind::StreamHeaderReady, rma::PNR_INVALID_FILE, {"Corrupt file: no index"}},
        {FileOp::Seek, 4, EventKind::StreamHeaderReady, kRefusal, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(host::fileOpName(k.op)) + " " + std::to_string(k.nth));
        ComponentUnderTest c(tenFrames(), {.mode = Mode::Deferred});
        c.host.file().addFault(fileFault(k.op, k.nth, FaultAction::RefuseCall, kRefusal));
        c.plugin->InitPlugin(c.host.contextUnknown());
        const auto answered = [&](EventKind kind) { return c.host.response().last(kind) != nullptr; };
        for (EventKind step :
             {EventKind::InitDone, EventKind::FileHeaderReady, EventKind::StreamHeaderReady}) {
            switch (step) {
                case EventKind::InitDone:
                    c.format->InitFileFormat(nullptr, c.host.formatResponse(), c.host.fileObject());
                    break;
                case EventKind::FileHeaderReady: c.format->GetFileHeader(); break;
                default: c.format->GetStreamHeader(0); break;
            }
            c.host.file().pumpAll();
            ASSERT_TRUE(answered(step));
        }
        EXPECT_EQ(c.host.response().last(k.answer)->status, k.status);
        EXPECT_EQ(c.reports(), k.reports);
        EXPECT_EQ(c.finish(), "");
    }
}

// A frame dropped for want of a packet is read again from its own chunk,
// after a seek back to it. When that seek fails, however it fails, the file
// may stand anywhere: the stream ends as for a failed read, and the next
// request seeks again and delivers the frame with its own bytes.
TEST(FailedFileCalls, AFailedSeekBackToADroppedFrameEndsTheStreamAndIsMadeAgain) {
    constexpr unsigned kDroppedFrame = 2;
    const std::vector<std::uint32_t> offsets = writer::frameChunkOffsets(tenFrames());
    for (FaultAction failure : {FaultAction::FailStatus, FaultAction::RefuseCall, FaultAction::FailInCall}) {
        for (Mode mode : {Mode::Immediate, Mode::Deferred}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(failure)) +
                         (mode == Mode::Immediate ? " immediate" : " deferred"));
            ComponentUnderTest c(tenFrames(), {.mode = mode});
            c.openWithHeaders();
            const std::size_t first = c.events().size();
            c.playToEnd(kDroppedFrame);
            c.host.factory().failKindCall(host::Kind::Packet,
                                          factoryCallsFor(c.host.factory(), host::Kind::Packet) + 1);
            ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
            c.host.file().pumpAll();
            ASSERT_EQ(c.events().back().kind, EventKind::StreamDone);

            const unsigned seeks = static_cast<unsigned>(
                std::count_if(c.host.file().calls().begin(), c.host.file().calls().end(),
                              [](const FileCall& call) { return call.op == FileOp::Seek; }));
            c.host.file().addFault(fileFault(FileOp::Seek, seeks + 1, failure, rma::PNR_INVALID_FILE));
            const std::size_t events = c.events().size();
            const std::size_t calls = c.host.file().calls().size();
            ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
            c.host.file().pumpAll();
            EXPECT_EQ(callsFrom(c.host.file(), calls),
                      std::vector<FileCall>{seekCall(offsets[kDroppedFrame])});
            ASSERT_EQ(kindsFrom(c.events(), events), std::vector<EventKind>{EventKind::StreamDone});
            EXPECT_EQ(c.reports(), std::vector<std::string>{"Corrupt file: packet Read failed"});

            const std::size_t restart = c.host.file().calls().size();
            c.playToEnd();
            EXPECT_EQ(callsFrom(c.host.file(), restart).front(), seekCall(offsets[kDroppedFrame]));
            std::vector<const Event*> packets = packetsFrom(c.events(), first);
            const Reassembly played = reassemble(packets);
            EXPECT_EQ(played.violations, "");
            ASSERT_EQ(played.frames.size(), 10u);
            for (std::uint32_t k = 0; k < 10; ++k) {
                EXPECT_EQ(played.frames[k].frameNumber, k);
                EXPECT_EQ(played.frames[k].time, k * kPeriod66);
                EXPECT_EQ(played.frames[k].bytes, travellingBytes(tenFrames(), k));
            }
            EXPECT_EQ(c.finish(), "");
        }
    }
}

// Completions owed to this component by a file object whose operations a
// Seek took the place of are not owed by the next file object: its own
// completions answer at once.
TEST(FailedFileCalls, AnotherFileObjectOwesNothingOfTheFirstOnesDisplacedOperations) {
    const auto bytes = writer::buildRecording(tenFrames());
    ComponentUnderTest c(bytes, {.mode = Mode::Deferred});
    c.openWithHeaders();
    ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
    ASSERT_EQ(c.format->Seek(5 * kPeriod66), rma::PNR_OK);  // the frame read is displaced
    ASSERT_EQ(c.format->Seek(9 * kPeriod66), rma::PNR_OK);  // and so is the first seek
    ASSERT_EQ(c.host.file().pending(), 3u);

    auto& ledger = c.host.ledger();
    auto second = rma::RefPtr<host::MemoryFileObject>::adopt(ledger.make<host::MemoryFileObject>(
        host::Origin::Host, "second file", ledger, bytes, Mode::Immediate));
    const std::size_t from = c.events().size();
    ASSERT_EQ(c.format->InitFileFormat(nullptr, c.host.formatResponse(), second.get()), rma::PNR_OK);
    ASSERT_EQ(kindsFrom(c.events(), from), std::vector<EventKind>{EventKind::InitDone});
    ASSERT_EQ(c.format->GetFileHeader(), rma::PNR_OK);
    ASSERT_EQ(c.format->GetStreamHeader(0), rma::PNR_OK);
    ASSERT_EQ(c.format->Seek(5 * kPeriod66), rma::PNR_OK);
    EXPECT_EQ(kindsFrom(c.events(), from),
              (std::vector<EventKind>{EventKind::InitDone, EventKind::FileHeaderReady,
                                      EventKind::StreamHeaderReady, EventKind::SeekDone}));
    const std::size_t played = c.events().size();
    c.playToEnd();
    expectFramesFrom(c, played, 4, 6);

    c.host.file().discardPending();
    ASSERT_EQ(c.unknown->Release(), 0u);
    c.unknown = nullptr;
    second.reset();
    EXPECT_EQ(c.finish(), "");
}

// A file object in front of the host's that, in one Read, lets the host
// seek before the call returns: the frame read is displaced while its call
// is still on the stack. The Read then either fails without a completion or
// is passed on and completes later, in call order.
class SeekingInsideRead final : public host::HostObject<rma::IRMAFileObject, rma::IID_IUnknown> {
public:
    static constexpr host::Kind kKind = host::Kind::FileObject;

    SeekingInsideRead(host::MemoryFileObject& inner, rma::IRMAFileFormatObject& format, unsigned nthRead,
                      rma::UINT32 seekTime, bool failRead)
        : inner_(inner), format_(format), nthRead_(nthRead), seekTime_(seekTime), failRead_(failRead) {}

    rma::PN_RESULT RMA_STDCALL Init(rma::UINT32 flags, rma::IRMAFileResponse* response) override {
        return inner_.Init(flags, response);
    }
    rma::PN_RESULT RMA_STDCALL Close() override { return inner_.Close(); }
    rma::PN_RESULT RMA_STDCALL Seek(rma::UINT32 offset, rma::BOOL relative) override {
        return inner_.Seek(offset, relative);
    }
    rma::PN_RESULT RMA_STDCALL Read(rma::UINT32 count) override {
        if (++reads_ != nthRead_) {
            return inner_.Read(count);
        }
        if (failRead_) {
            seekResult = format_.Seek(seekTime_);
            return rma::PNR_INVALID_FILE;
        }
        const rma::PN_RESULT result = inner_.Read(count);
        seekResult = format_.Seek(seekTime_);
        return result;
    }

    rma::PN_RESULT seekResult = rma::PNR_UNEXPECTED;

private:
    host::MemoryFileObject& inner_;
    rma::IRMAFileFormatObject& format_;
    unsigned nthRead_;
    rma::UINT32 seekTime_;
    bool failRead_;
    unsigned reads_ = 0;
};

TEST(FailedFileCalls, AReadDisplacedBeforeItsCallReturnsIsOwedOnlyWhenTheCallTookIt) {
    for (bool failRead : {true, false}) {
        SCOPED_TRACE(failRead ? "the read fails without completing" : "the read completes later");
        ComponentUnderTest c(tenFrames(), {.mode = Mode::Deferred});
        auto& ledger = c.host.ledger();
        auto file = rma::RefPtr<SeekingInsideRead>::adopt(
            ledger.make<SeekingInsideRead>(host::Origin::Host, "seeking file", c.host.file(), *c.format,
                                           kFirstFrameRead, 5 * kPeriod66, failRead));
        c.plugin->InitPlugin(c.host.contextUnknown());
        c.format->InitFileFormat(nullptr, c.host.formatResponse(), file.get());
        c.host.file().pumpAll();
        c.format->GetFileHeader();
        c.host.file().pumpAll();
        c.format->GetStreamHeader(0);
        c.host.file().pumpAll();

        const std::size_t from = c.events().size();
        ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);  // the frame read, and the seek inside it
        EXPECT_EQ(file->seekResult, rma::PNR_OK);
        EXPECT_EQ(c.host.file().pending(), failRead ? 1u : 2u);
        c.host.file().pumpAll();
        // The seek is answered by its own completion; the frame read's, when
        // it comes, is refused, and the GetPacket it served gets no answer.
        ASSERT_EQ(kindsFrom(c.events(), from), std::vector<EventKind>{EventKind::SeekDone});
        EXPECT_EQ(c.events().back().status, rma::PNR_OK);
        const std::size_t played = c.events().size();
        c.playToEnd();
        expectFramesFrom(c, played, 4, 6);

        ASSERT_EQ(c.unknown->Release(), 0u);
        c.unknown = nullptr;
        file.reset();
        EXPECT_EQ(c.finish(), "");
    }
}

// A file object, deferred otherwise, whose n-th Read completes inside the
// call and then returns a failure all the same. The work of that
// completion starts the next file call, still outstanding when the Read
// returns: the failure belongs to a call whose completion has been taken,
// not to the one the reader now waits for.
class CompletingThenFailingRead final : public host::HostObject<rma::IRMAFileObject, rma::IID_IUnknown> {
public:
    static constexpr host::Kind kKind = host::Kind::FileObject;

    CompletingThenFailingRead(host::MemoryFileObject& inner, unsigned nthRead)
        : inner_(inner), nthRead_(nthRead) {}

    rma::PN_RESULT RMA_STDCALL Init(rma::UINT32 flags, rma::IRMAFileResponse* response) override {
        return inner_.Init(flags, response);
    }
    rma::PN_RESULT RMA_STDCALL Close() override { return inner_.Close(); }
    rma::PN_RESULT RMA_STDCALL Seek(rma::UINT32 offset, rma::BOOL relative) override {
        return deferred([&] { return inner_.Seek(offset, relative); });
    }
    rma::PN_RESULT RMA_STDCALL Read(rma::UINT32 count) override {
        if (++reads_ != nthRead_) {
            return deferred([&] { return inner_.Read(count); });
        }
        inner_.setMode(Mode::Immediate);
        inner_.Read(count);
        inner_.setMode(Mode::Deferred);
        return rma::PNR_INVALID_FILE;
    }

private:
    // Every other call is queued, the ones made inside the n-th Read too.
    template <class Call>
    rma::PN_RESULT deferred(Call call) {
        const Mode mode = inner_.mode();
        inner_.setMode(Mode::Deferred);
        const rma::PN_RESULT result = call();
        inner_.setMode(mode);
        return result;
    }

    host::MemoryFileObject& inner_;
    unsigned nthRead_;
    unsigned reads_ = 0;
};

TEST(FailedFileCalls, AFailureReturnedAfterTheCompletionCameIsNotTakenForTheNextCall) {
    constexpr unsigned kIndexChunkRead = 3;  // after 88 and 1960; the index body read follows it
    const struct {
        const char* name;
        unsigned nthRead;
        bool nextPacketFromInside;  // the host asks for the next packet inside PacketReady
    } cases[] = {
        {"the index chunk read, followed by the index body read", kIndexChunkRead, false},
        {"a frame read, followed by the next frame's from inside PacketReady", kFirstFrameRead, true},
    };
    for (const auto& [name, nthRead, nextPacketFromInside] : cases) {
        SCOPED_TRACE(name);
        ComponentUnderTest c(tenFrames(), {.mode = Mode::Deferred});
        auto& ledger = c.host.ledger();
        auto file = rma::RefPtr<CompletingThenFailingRead>::adopt(ledger.make<CompletingThenFailingRead>(
            host::Origin::Host, "completing file", c.host.file(), nthRead));
        bool askedInside = false;
        c.host.response().onAnswer = [&](const Event& event) {
            if (nextPacketFromInside && event.kind == EventKind::PacketReady && !askedInside) {
                askedInside = true;
                EXPECT_EQ(c.format->GetPacket(0), rma::PNR_OK);
            }
        };
        c.plugin->InitPlugin(c.host.contextUnknown());
        c.format->InitFileFormat(nullptr, c.host.formatResponse(), file.get());
        c.host.file().pumpAll();
        c.format->GetFileHeader();
        c.host.file().pumpAll();
        c.format->GetStreamHeader(0);
        c.host.file().pumpAll();
        ASSERT_EQ(c.events().back().kind, EventKind::StreamHeaderReady);
        EXPECT_EQ(c.events().back().status, rma::PNR_OK);
        EXPECT_TRUE(c.holdsIndex());

        const std::size_t played = c.events().size();
        c.playToEnd();
        c.host.response().onAnswer = nullptr;
        EXPECT_TRUE(c.reports().empty()) << c.reports().front();
        EXPECT_EQ(kindsFrom(c.events(), played).back(), EventKind::StreamDone);
        expectFramesFrom(c, played, 0, 10);

        c.host.file().discardPending();
        ASSERT_EQ(c.unknown->Release(), 0u);
        c.unknown = nullptr;
        file.reset();
        EXPECT_EQ(c.finish(), "");
    }
}

}  // namespace
}  // namespace zevr::test
