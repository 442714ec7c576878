// Requests made from inside the component's own answers, and requests that
// meet a frame read still outstanding.
#include <gtest/gtest.h>

#include "playback_checks.h"

namespace zevr::test {
namespace {

// Each PacketReady sends the next GetPacket from inside itself, so one outer request plays both
// frames. In frame 0 the request inside fragment 0 brings fragment 1, the one inside that brings
// fragment 2, and the innermost starts the read of frame 1. That read stays queued until pumpAll
// completes it; then the two answers of frame 1 nest in the same way, and the innermost request
// ends the stream.
TEST(Reentrance, GetPacketInsideAnAnswerGetsTheNextFragmentOrStartsTheNextRead) {
    // Three fragments, then two.
    ComponentUnderTest c(recordingWithLengths({1000, 491}), {.mode = Mode::Deferred});
    c.openWithHeaders();

    // What one PacketReady saw of the GetPacket made inside it. The counts run until that request
    // returns, so they take in the deeper requests too: in frame 0, eventsInside is 2 for fragment
    // 0, 1 for fragment 1 and 0 for fragment 2.
    struct Inner {
        host::Fragment answered;
        rma::PN_RESULT result = rma::PNR_UNEXPECTED;
        std::size_t firstEventInside = 0;
        std::size_t eventsInside = 0;
        std::vector<FileCall> callsInside;
        ReaderState stateAfter = ReaderState::Ready;
    };
    std::vector<Inner> inner;
    c.host.response().onAnswer = [&](const Event& event) {
        if (event.kind != EventKind::PacketReady) {
            return;
        }
        // Nested answers record themselves first; each keeps its own slot.
        const std::size_t slot = inner.size();
        // The slot is taken before the request, which keeps the slots in order of delivery
        // although the innermost request returns first. It is reached by index each time because
        // the nested answers grow the vector, and a reference into it could dangle.
        inner.emplace_back();
        inner[slot].answered = fragmentOf(event);
        // The log already holds the answer being handled, so its size here is the index of the
        // first event that the request below causes.
        const std::size_t eventsBefore = c.events().size();
        const std::size_t callsBefore = c.host.file().calls().size();
        const rma::PN_RESULT result = c.format->GetPacket(0);
        inner[slot].result = result;
        inner[slot].firstEventInside = eventsBefore;
        inner[slot].eventsInside = c.events().size() - eventsBefore;
        inner[slot].callsInside = callsFrom(c.host.file(), callsBefore);
        inner[slot].stateAfter = c.component->readerState();
    };
    ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
    c.host.file().pumpAll();
    c.host.response().onAnswer = nullptr;

    // Three answers for frame 0 and two for frame 1; the closing StreamDone gets no slot because
    // the callback returns early for it.
    ASSERT_EQ(inner.size(), 5u);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const Inner& answer = inner[i];
        const host::Fragment& fragment = answer.answered;
        SCOPED_TRACE("inside the answer of frame " + std::to_string(fragment.frameNumber) + " fragment " +
                     std::to_string(fragment.fragmentNumber));
        EXPECT_EQ(answer.result, rma::PNR_OK);
        const bool last = fragment.fragmentNumber + 1 == fragment.fragmentCount;
        if (!last) {
            // The next fragment comes inside the request, from the held frame;
            // any read inside is made by the requests nested deeper.
            ASSERT_GE(answer.eventsInside, 1u);
            const Event& next = c.events()[answer.firstEventInside];
            ASSERT_EQ(next.kind, EventKind::PacketReady);
            EXPECT_EQ(fragmentOf(next).frameNumber, fragment.frameNumber);
            EXPECT_EQ(fragmentOf(next).fragmentNumber, fragment.fragmentNumber + 1);
        } else if (fragment.frameNumber == 0) {
            // The frame is over: the request starts the next frame's read.
            EXPECT_EQ(answer.callsInside, std::vector<FileCall>{readCall(500)});
            // In deferred mode the read only gets queued, so the request returns with no answer
            // and the reader still waiting in FrameRead.
            EXPECT_EQ(answer.eventsInside, 0u);
            EXPECT_EQ(answer.stateAfter, ReaderState::FrameRead);
        } else {
            // No frame follows frame 1, so the request is answered with StreamDone at once,
            // without touching the file.
            EXPECT_TRUE(answer.callsInside.empty());
            ASSERT_EQ(answer.eventsInside, 1u);
            EXPECT_EQ(c.events()[answer.firstEventInside].kind, EventKind::StreamDone);
        }
    }
    EXPECT_EQ(c.finish(), "");
}

// The answers as the host sees them, without the header sets' identities.
struct Answer {
    EventKind kind;
    rma::PN_RESULT status;
    std::vector<rma::UINT8> payload;
    rma::UINT32 time;
    rma::UINT16 stream;
    rma::UINT8 asmFlags;
    rma::UINT16 asmRule;
    bool operator==(const Answer&) const = default;
};

std::vector<Answer> answersOf(const std::deque<Event>& events) {
    std::vector<Answer> answers;
    for (const Event& e : events) {
        // The braces fill Answer by position, so a new member needs the same place in both lists;
        // the defaulted comparison then takes it in by itself.
        answers.push_back({e.kind, e.status, e.payload, e.time, e.stream, e.asmFlags, e.asmRule});
    }
    return answers;
}

// Plays one recording twice and expects the same answers and file calls. The outer run makes its
// requests one after another on a deferred file; the inner run makes each request from the answer
// before it, on an immediate file, so the whole playback nests inside a single InitFileFormat.
TEST(Reentrance, PlaybackDrivenFromInsideAnswersMatchesOneDrivenFromOutside) {
    writer::RecordingPlan plan;  // sixteen frames of one and two fragments
    plan.frames.push_back(frameOfLength(1000));
    // The empty frame stands between two that have bytes. No answer comes for it, so the request
    // after the last fragment of the frame before must get past it to the 77 bytes, or the chain
    // of answers would break here.
    plan.frames.push_back(frameOfLength(0));
    plan.frames.push_back(frameOfLength(77));

    ComponentUnderTest outside(plan, {.mode = Mode::Deferred});
    outside.openWithHeaders();
    const auto outsidePackets = outside.playToEnd();
    ASSERT_EQ(outside.events().back().kind, EventKind::StreamDone);

    ComponentUnderTest inside(plan, {.mode = Mode::Immediate});
    std::vector<rma::PN_RESULT> results;
    // Must be in place before InitFileFormat, since InitDone already comes inside that call.
    // StreamDone sends no further request, which is what ends the chain.
    inside.host.response().onAnswer = [&](const Event& event) {
        switch (event.kind) {
            case EventKind::InitDone: results.push_back(inside.format->GetFileHeader()); break;
            case EventKind::FileHeaderReady: results.push_back(inside.format->GetStreamHeader(0)); break;
            case EventKind::StreamHeaderReady:
            case EventKind::PacketReady: results.push_back(inside.format->GetPacket(0)); break;
            case EventKind::SeekDone:
            case EventKind::StreamDone: break;
        }
    };
    ASSERT_EQ(inside.plugin->InitPlugin(inside.host.contextUnknown()), rma::PNR_OK);
    // One call runs the whole recording.
    ASSERT_EQ(inside.format->InitFileFormat(nullptr, inside.host.formatResponse(), inside.host.fileObject()),
              rma::PNR_OK);
    inside.host.response().onAnswer = nullptr;

    EXPECT_EQ(results, std::vector<rma::PN_RESULT>(results.size(), rma::PNR_OK));
    // Two header requests, then one GetPacket from StreamHeaderReady and one from each
    // PacketReady, the last of which brings StreamDone. The count matters because the comparison
    // above would also hold for an empty list.
    EXPECT_EQ(results.size(), 2 + outsidePackets.size() + 1);
    EXPECT_EQ(answersOf(inside.events()), answersOf(outside.events()));
    EXPECT_EQ(inside.host.file().calls(), outside.host.file().calls())
        << inside.host.file().describeCalls() << "\n"
        << outside.host.file().describeCalls();
    const Reassembly played = reassemble(packetsFrom(inside.events()));
    EXPECT_EQ(played.violations, "");
    EXPECT_EQ(played.frames.size(), plan.frames.size() - 1);  // the empty frame has no packet
    EXPECT_EQ(inside.finish(), "");
    EXPECT_EQ(outside.finish(), "");
}

TEST(Reentrance, GetPacketWhileTheFrameReadIsOutstandingIsRefusedAndReadsNothing) {
    ComponentUnderTest c(recordingWithLengths({700, 100}), {.mode = Mode::Deferred});
    c.openWithHeaders();
    ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
    ASSERT_EQ(c.component->readerState(), ReaderState::FrameRead);
    const std::size_t calls = c.host.file().calls().size();
    const std::size_t events = c.events().size();
    const ReaderView before = viewOf(c);
    // Stream 0 is the number that a new frame accepts, so its refusal shows that the outstanding
    // read is the reason and not the stream number.
    for (rma::UINT16 stream : {0, 1}) {
        SCOPED_TRACE("stream " + std::to_string(stream));
        EXPECT_EQ(c.format->GetPacket(stream), rma::PNR_UNEXPECTED);
        EXPECT_EQ(c.host.file().calls().size(), calls);
        EXPECT_EQ(c.events().size(), events);
        EXPECT_EQ(viewOf(c), before);
    }
    // The refused requests neither dropped the queued read nor added one to it.
    EXPECT_EQ(c.host.file().pending(), 1u);
    c.host.file().pumpAll();
    // One answer for the one request that was taken.
    ASSERT_EQ(kindsFrom(c.events(), events), std::vector<EventKind>{EventKind::PacketReady});
    const host::Fragment first = fragmentOf(c.events().back());
    EXPECT_EQ(first.frameNumber, 0u);
    EXPECT_EQ(first.fragmentNumber, 0u);
    EXPECT_EQ(c.finish(), "");
}

// Frame 0 has three fragments, numbered 0 to 2. The stream number is checked when a request would
// start a new frame; while the held frame has bytes left, streams 1 and 9 get its fragments 1 and
// 2. After the last fragment the reader is Ready again and refuses stream 1 as at first.
TEST(Reentrance, OtherStreamNumberIsTakenOnlyWhileAFrameHasBytesLeft) {
    ComponentUnderTest c(recordingWithLengths({1000, 100}));
    c.openWithHeaders();
    const struct {
        rma::UINT16 stream;
        rma::PN_RESULT result;
        std::optional<std::uint16_t> fragmentNumber;  // of the packet answered, if any
        ReaderState stateAfter;
    } steps[] = {
        {1, rma::PNR_UNEXPECTED, std::nullopt, ReaderState::Ready},  // Ready: stream 0 only
        {0, rma::PNR_OK, 0, ReaderState::Fragmenting},
        {1, rma::PNR_OK, 1, ReaderState::Fragmenting},  // bytes left: any stream number
        {9, rma::PNR_OK, 2, ReaderState::Ready},
        {1, rma::PNR_UNEXPECTED, std::nullopt, ReaderState::Ready},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const std::size_t events = c.events().size();
        const std::size_t calls = c.host.file().calls().size();
        EXPECT_EQ(c.format->GetPacket(steps[i].stream), steps[i].result);
        if (steps[i].fragmentNumber) {
            ASSERT_EQ(kindsFrom(c.events(), events), std::vector<EventKind>{EventKind::PacketReady});
            EXPECT_EQ(fragmentOf(c.events().back()).fragmentNumber, *steps[i].fragmentNumber);
            EXPECT_EQ(fragmentOf(c.events().back()).frameNumber, 0u);
        } else {
            EXPECT_EQ(c.events().size(), events);
            EXPECT_EQ(c.host.file().calls().size(), calls);
        }
        EXPECT_EQ(c.component->readerState(), steps[i].stateAfter);
    }
    // The frame number moved on to 1 with the last fragment of frame 0, and the refused request
    // after it changed nothing.
    EXPECT_EQ(c.component->currentFrameNumber(), 1u);
    EXPECT_EQ(c.finish(), "");
}

// Seeks to time 0 from the middle fragment of frame 1, while its fragment 2 is still to come. The
// seek must win: the rest of the frame is dropped, and the code that returns from the answer must
// not put back the old position.
TEST(Reentrance, SeekFromInsideAPacketReadyTakesOverDelivery) {
    const writer::RecordingPlan plan = recordingWithLengths({1000, 1000, 1000, 60}, 2);  // keys 0 and 2
    for (Mode mode : {Mode::Immediate, Mode::Deferred}) {
        SCOPED_TRACE(mode == Mode::Immediate ? "immediate" : "deferred");
        ComponentUnderTest c(plan, {.mode = mode});
        c.openWithHeaders();
        std::optional<rma::PN_RESULT> seek;
        c.host.response().onAnswer = [&](const Event& event) {
            const host::Fragment fragment = fragmentOf(event);
            // In immediate mode SeekDone arrives inside Seek, before its result is stored in seek,
            // so the test of the event kind is what keeps that answer from seeking again.
            if (event.kind == EventKind::PacketReady && !seek && fragment.frameNumber == 1 &&
                fragment.fragmentNumber == 1) {
                seek = c.format->Seek(0);
            }
        };
        std::size_t from = 0;
        // Five requests are just enough: three for frame 0, then fragments 0 and 1 of frame 1. On
        // leaving the loop, from marks the log before the request whose answer made the seek.
        for (int i = 0; i < 5 && !seek; ++i) {
            from = c.events().size();
            ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
            c.host.file().pumpAll();
        }
        c.host.response().onAnswer = nullptr;
        // An empty optional is unequal to any result, so this also fails if the callback never
        // reached the seek.
        ASSERT_EQ(seek, rma::PNR_OK);
        EXPECT_EQ(kindsFrom(c.events(), from),
                  (std::vector<EventKind>{EventKind::PacketReady, EventKind::SeekDone}));
        EXPECT_FALSE(c.holdsFrame());
        EXPECT_EQ(c.component->readerState(), ReaderState::Ready);
        EXPECT_EQ(c.component->currentFrameNumber(), 0u);
        EXPECT_EQ(c.component->currentPacketTime(), 0u);
        // Reassembly starts here, leaving out the packets of frame 0 and the unfinished frame 1
        // from before the seek.
        const std::size_t replay = c.events().size();
        c.playToEnd();
        const Reassembly played = reassemble(packetsFrom(c.events(), replay));
        EXPECT_EQ(played.violations, "");
        ASSERT_EQ(played.frames.size(), plan.frames.size());
        for (std::uint32_t k = 0; k < played.frames.size(); ++k) {
            EXPECT_EQ(played.frames[k].time, k * kPeriod66);
            EXPECT_EQ(played.frames[k].bytes, travellingBytes(plan, k)) << "frame " << k;
        }
        EXPECT_EQ(c.finish(), "");
    }
}

// Closes inside the first, middle and last fragment of frame 0. On a deferred file, fragment 0 is
// answered under pumpAll and the others under GetPacket, so Close is met with either caller still
// waiting to return.
TEST(Reentrance, CloseFromInsideAPacketReadyLeavesNothingHeld) {
    const writer::RecordingPlan plan = recordingWithLengths({1000, 1000});
    for (std::uint16_t closingFragment : {0, 1, 2}) {
        for (Mode mode : {Mode::Immediate, Mode::Deferred}) {
            SCOPED_TRACE("Close inside fragment " + std::to_string(closingFragment) +
                         (mode == Mode::Immediate ? ", immediate" : ", deferred"));
            ComponentUnderTest c(plan, {.mode = mode});
            c.openWithHeaders();
            bool closed = false;
            c.host.response().onAnswer = [&](const Event& event) {
                if (event.kind == EventKind::PacketReady && !closed &&
                    fragmentOf(event).fragmentNumber == closingFragment) {
                    // Set before Close, so that an answer arriving during Close could not call it
                    // a second time.
                    closed = true;
                    c.format->Close();
                }
            };
            // Fragment n comes with request n + 1, so three requests reach fragment 2. In
            // immediate mode the pump finds nothing queued.
            for (int i = 0; i < 3 && !closed; ++i) {
                ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
                c.host.file().pumpAll();
            }
            c.host.response().onAnswer = nullptr;
            ASSERT_TRUE(closed);
            EXPECT_FALSE(c.holdsFrame());
            EXPECT_FALSE(c.holdsIndex());
            EXPECT_TRUE(c.host.file().closed());
            const std::size_t events = c.events().size();
            const std::size_t calls = c.host.file().calls().size();
            // After Close both requests are refused by their result alone, with no answer to the
            // host and no call to the file.
            EXPECT_EQ(c.format->GetPacket(0), rma::PNR_UNEXPECTED);
            EXPECT_EQ(c.format->Seek(0), rma::PNR_UNEXPECTED);
            EXPECT_EQ(c.events().size(), events);
            EXPECT_EQ(c.host.file().calls().size(), calls);
            EXPECT_EQ(c.finish(), "");
        }
    }
}

}  // namespace
}  // namespace zevr::test
