// Seek: the key frame at or before the requested time, the file moved to
// its chunk, and delivery going on from there; seeks in every state of
// packet delivery, and the seeks that are refused.
#include <gtest/gtest.h>

#include <functional>

#include "host/buffer.h"
#include "host/values.h"
#include "playback_checks.h"

namespace zevr::test {
namespace {

// The frames delivered after `from`, reassembled: `count` frames from frame
// `first` on, each with its own time and its own chunk's bytes.
void expectFramesFrom(const std::deque<Event>& events, std::size_t from, const writer::RecordingPlan& plan,
                      std::uint32_t first, std::uint32_t count) {
    // Only what arrived after `from` is reassembled, so a frame begun before the seek and left
    // unfinished has no part in the result. `from` has to be taken before the first packet of
    // frame `first`, or that frame comes out incomplete.
    const Reassembly played = reassemble(packetsFrom(events, from));
    EXPECT_EQ(played.violations, "");
    // This stops the helper before it indexes past the frames that were delivered. An ASSERT ends
    // only the function it stands in, so the calling test still goes on to its own later checks.
    ASSERT_EQ(played.frames.size(), count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t k = first + i;
        EXPECT_EQ(played.frames[i].frameNumber, k);
        // Times come from the frame's number in the recording, not from its place after the seek:
        // with `first` 8, the first frame played must carry 8 * 66 = 528.
        EXPECT_EQ(played.frames[i].time, k * kPeriod66);
        EXPECT_EQ(played.frames[i].bytes, travellingBytes(plan, k)) << "frame " << k;
    }
}

// 400 frames of 10 to 16 bytes, odd and even, so that no two chunk offsets
// are a fixed step apart; key frames at 0, 150 and 300.
const writer::RecordingPlan& fourHundredFrames() {
    // The static is built on the first call and then shared, so the returned reference stays valid
    // for the whole run. It is const because a change made by one test would reach the next.
    static const writer::RecordingPlan plan = [] {
        writer::RecordingPlan s;
        s.frames = writer::makeFrames(400, 0, 150);
        for (std::size_t k = 0; k < s.frames.size(); ++k) {
            // Lengths run 10, 11, up to 16 and start over at frame 7. With the 8-byte chunk header
            // and the padding byte of odd lengths, the chunks take 18, 20, 20, 22, 22, 24 and 24
            // bytes, so an offset worked out as frame number times a fixed size would miss.
            s.frames[k].length = static_cast<std::uint32_t>(10 + k % 7);
        }
        return s;
    }();
    return plan;
}

// Size of the single read expected for frame k: the 8-byte chunk header, the data, and one padding
// byte when the length is odd. A frame of 13 bytes is read as 8 + 13 + 1 = 22, one of 14 bytes as
// 8 + 14 = 22.
rma::UINT32 readSizeOf(const writer::RecordingPlan& plan, std::size_t k) {
    const auto length = static_cast<rma::UINT32>(writer::frameData(plan.frames[k], k).size());
    return 8 + length + length % 2;
}

// The next GetPacket (0) delivers fragment 0 of frame k, stamped `time`,
// read at the position the seek left.
void expectFirstFragmentOf(ComponentUnderTest& c, const writer::RecordingPlan& plan, std::uint32_t k,
                           rma::UINT32 time) {
    // Both counts are taken before the request, so the comparisons below see only what this one
    // GetPacket causes. No seek may be outstanding here, since its answer would be counted too.
    const std::size_t events = c.events().size();
    const std::size_t calls = c.host.file().calls().size();
    ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
    c.host.file().pumpAll();
    // Exactly one read and no further seek: the component must rely on the file position the
    // completed seek left, and a wrong position would show up as the wrong frame's bytes below.
    EXPECT_EQ(callsFrom(c.host.file(), calls), std::vector<FileCall>{readCall(readSizeOf(plan, k))});
    // One event at most, so back() below is certain to be the packet. A frame of several fragments
    // also gives just its first here; the rest need more GetPacket calls.
    ASSERT_EQ(kindsFrom(c.events(), events), std::vector<EventKind>{EventKind::PacketReady});
    const Event& packet = c.events().back();
    const host::Fragment fragment = fragmentOf(packet);
    EXPECT_EQ(fragment.frameNumber, k);
    EXPECT_EQ(fragment.fragmentNumber, 0u);
    EXPECT_EQ(packet.time, time);
    const std::vector<std::uint8_t> expected = travellingBytes(plan, k);
    // A frame longer than one payload arrives in pieces, so only its first kFragmentPayloadMax
    // bytes are compared. A shorter frame is compared whole, and the minimum keeps the end
    // iterator inside `expected`.
    const std::size_t n = std::min<std::size_t>(expected.size(), kFragmentPayloadMax);
    EXPECT_EQ(std::vector<std::uint8_t>(fragment.frameBytes.begin(), fragment.frameBytes.end()),
              std::vector<std::uint8_t>(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(n)));
}

// The target is the time divided by the 66 ms period, rounded down, and the search steps back from
// there to a flagged frame. 9899 gives frame 149 and so key frame 0; 9900 gives 150 exactly; 19799
// gives 299 and goes back to 150. Each boundary is tried on both sides because rounding to nearest
// would move it.
TEST(Seeking, SeekTableChoosesTheKeyFrameAtOrBeforeTheTime) {
    const struct {
        rma::UINT32 time;
        std::uint32_t keyFrame;
        rma::UINT32 clock;
    } table[] = {
        {0, 0, 0},          {9899, 0, 0},       {9900, 150, 9900},
        {10000, 150, 9900}, {19799, 150, 9900}, {19800, 300, 19800},
    };
    const writer::RecordingPlan& plan = fourHundredFrames();
    const std::vector<std::uint32_t> chunkOffsets = writer::frameChunkOffsets(plan);
    ComponentUnderTest c(plan, {.mode = Mode::Deferred});
    c.openWithHeaders();
    // Each of these short frames fits in one packet, so three requests leave the counter at 3. The
    // first row, a seek to 0, therefore has to move the reader back and can't pass by finding it
    // already there.
    for (int i = 0; i < 3; ++i) {
        c.format->GetPacket(0);
        c.host.file().pumpAll();
    }
    ASSERT_EQ(c.component->currentFrameNumber(), 3u);

    for (const auto& row : table) {
        SCOPED_TRACE("Seek " + std::to_string(row.time));
        const std::size_t calls = c.host.file().calls().size();
        const std::size_t events = c.events().size();
        ASSERT_EQ(c.format->Seek(row.time), rma::PNR_OK);
        // Absolute, at 2044 + dwChunkOffset of the key frame's entry.
        EXPECT_EQ(callsFrom(c.host.file(), calls),
                  std::vector<FileCall>{seekCall(chunkOffsets[row.keyFrame])});
        // Frame number and clock are set within Seek itself, while the file seek is still queued;
        // only the answer to the host waits for the completion. Deferred mode is what makes the
        // two moments visible separately.
        EXPECT_EQ(c.component->readerState(), ReaderState::KeyFrameSeek);
        EXPECT_EQ(c.component->currentFrameNumber(), row.keyFrame);
        EXPECT_EQ(c.component->currentPacketTime(), row.clock);
        EXPECT_EQ(c.events().size(), events) << "no answer before the file seek completes";

        c.host.file().pumpAll();
        ASSERT_EQ(kindsFrom(c.events(), events), std::vector<EventKind>{EventKind::SeekDone});
        EXPECT_EQ(c.events().back().status, rma::PNR_OK);
        EXPECT_EQ(c.component->readerState(), ReaderState::Ready);
        // Delivering a packet also moves the reader on, so the next row starts one frame past this
        // key frame. Seek 10000 follows 9900 in the table and must go back from 151 to 150.
        expectFirstFragmentOf(c, plan, row.keyFrame, row.clock);
    }
    EXPECT_EQ(c.finish(), "");
}

TEST(Seeking, SeekZeroGoesToTheFirstChunk) {
    ComponentUnderTest c(recordingWithLengths({120, 33, 40}));
    c.openWithHeaders();
    // Playing to the end first puts the counter and the file position well away from the start, so
    // the zeros below can only come from the seek.
    c.playToEnd();
    const std::size_t calls = c.host.file().calls().size();
    ASSERT_EQ(c.format->Seek(0), rma::PNR_OK);
    // The first chunk's index offset is 4, counted from 2044, which gives the absolute position
    // 2048.
    EXPECT_EQ(callsFrom(c.host.file(), calls), std::vector<FileCall>{seekCall(2048)});
    EXPECT_EQ(c.component->currentFrameNumber(), 0u);
    EXPECT_EQ(c.component->currentPacketTime(), 0u);
    EXPECT_EQ(c.finish(), "");
}

TEST(Seeking, KeyFrameSearchByFlags) {
    // Every frame a key frame: the target itself, without a step back.
    writer::RecordingPlan allKeys = recordingWithLengths(std::vector<std::uint32_t>(20, 30), 1);
    // No entry carries 0x10, though every other bit is set: entry 0 always.
    writer::RecordingPlan noKeys = recordingWithLengths(std::vector<std::uint32_t>(20, 30));
    for (auto& frame : noKeys.frames) {
        // Every bit but 0x10 is set, so a search that took any non-zero flags, or looked at
        // another bit, would stop at the target instead of going back to entry 0.
        frame.indexFlags = ~std::uint32_t{0x10};
    }
    const struct {
        const char* name;
        // The rows hold references, so the plans above must stay alive and unchanged while the
        // loop runs.
        const writer::RecordingPlan& plan;
        std::vector<std::pair<rma::UINT32, std::uint32_t>> seeks;  // time, frame chosen
    } cases[] = {
        {"every frame a key frame", allKeys, {{0, 0}, {66, 1}, {67, 1}, {131, 1}, {132, 2}, {1000, 15}}},
        {"no key-frame flag", noKeys, {{0, 0}, {500, 0}, {1254, 0}, {99999, 0}}},
    };
    // Worked times: 131 / 66 rounds down to frame 1, 132 / 66 is frame 2, and 1000 / 66 rounds
    // down to 15. In the second row 1254 is 19 * 66, the last frame, from which the search passes
    // over all the entries down to 0.
    for (const auto& [name, plan, seeks] : cases) {
        SCOPED_TRACE(name);
        const std::vector<std::uint32_t> chunkOffsets = writer::frameChunkOffsets(plan);
        // One component serves all the seeks of a row, so each seek also starts from where the one
        // before it and its packet left the reader.
        ComponentUnderTest c(plan);
        c.openWithHeaders();
        for (const auto& [time, frame] : seeks) {
            SCOPED_TRACE("Seek " + std::to_string(time));
            const std::size_t calls = c.host.file().calls().size();
            ASSERT_EQ(c.format->Seek(time), rma::PNR_OK);
            EXPECT_EQ(callsFrom(c.host.file(), calls), std::vector<FileCall>{seekCall(chunkOffsets[frame])});
            EXPECT_EQ(c.component->currentFrameNumber(), frame);
            EXPECT_EQ(c.component->currentPacketTime(), frame * kPeriod66);
            expectFirstFragmentOf(c, plan, frame, frame * kPeriod66);
        }
        EXPECT_EQ(c.finish(), "");
    }
}

// A target beyond the last usable frame is not refused but brought down to it, and the backward
// search begins there. The largest time, 0xFFFFFFFF, divides to a frame number of about 65
// million, which must be limited before it is used to look into the index.
TEST(Seeking, TargetAtOrPastTheLastDeliverableFrameStartsTheSearchThere) {
    writer::RecordingPlan twenty =
        recordingWithLengths(std::vector<std::uint32_t>(20, 25), 8);  // keys 0, 8, 16
    // Seventeen frames make frame 16 both the last one and a key frame, so the search has to
    // accept its very first candidate.
    writer::RecordingPlan lastIsKey = recordingWithLengths(std::vector<std::uint32_t>(17, 25), 8);
    writer::RecordingPlan twelveEntries = twenty;
    // Only entries 0 to 11 exist. Time 19 * 66 asks for frame 19, the search starts at entry 11
    // and finds key frame 8; frame 16 is a key frame in the plan but has no entry to say so.
    twelveEntries.indexEntryCount = 12;
    writer::RecordingPlan tenCounted = twenty;
    // The header's count of 10 limits the target although the index has entries for all twenty
    // frames: frame 15 is asked for, the search starts at frame 9 and ends at 8.
    tenCounted.totalFramesOverride = 10;
    const struct {
        const char* name;
        const writer::RecordingPlan& plan;
        rma::UINT32 time;
        std::uint32_t keyFrame;
    } cases[] = {
        {"the last frame", twenty, 19 * 66, 16},
        {"past the last frame", twenty, 25 * 66, 16},
        {"the largest time", twenty, 0xFFFFFFFFu, 16},
        {"past the end, last frame a key frame", lastIsKey, 0xFFFFFFFFu, 16},
        {"past the last whole index entry", twelveEntries, 19 * 66, 8},
        {"past dwTotalFrames", tenCounted, 15 * 66, 8},
    };
    for (const auto& [name, plan, time, keyFrame] : cases) {
        SCOPED_TRACE(name);
        const std::vector<std::uint32_t> chunkOffsets = writer::frameChunkOffsets(plan);
        ComponentUnderTest c(plan);
        c.openWithHeaders();
        const std::size_t calls = c.host.file().calls().size();
        ASSERT_EQ(c.format->Seek(time), rma::PNR_OK);
        EXPECT_EQ(callsFrom(c.host.file(), calls), std::vector<FileCall>{seekCall(chunkOffsets[keyFrame])});
        EXPECT_EQ(c.component->currentFrameNumber(), keyFrame);
        EXPECT_EQ(c.component->currentPacketTime(), keyFrame * kPeriod66);
        // Without a pump in between, the answer is already there: in the default mode the file
        // seek completes inside Seek.
        ASSERT_EQ(c.events().back().kind, EventKind::SeekDone);
        expectFirstFragmentOf(c, plan, keyFrame, keyFrame * kPeriod66);
        EXPECT_EQ(c.finish(), "");
    }
}

// Reaching the end must not be final. The seek has to clear whatever makes the reader answer
// StreamDone, and the end has to be reported again after the second run.
TEST(Seeking, SeekAfterTheStreamEndedResumesAtTheKeyFrame) {
    const writer::RecordingPlan plan = recordingWithLengths(std::vector<std::uint32_t>(20, 200), 8);
    ComponentUnderTest c(plan, {.mode = Mode::Deferred});
    c.openWithHeaders();
    c.playToEnd();
    ASSERT_EQ(c.events().back().kind, EventKind::StreamDone);
    // At the end the counter equals the number of frames, one past the last valid index, so the
    // seek must replace it rather than count back from it.
    ASSERT_EQ(c.component->currentFrameNumber(), 20u);
    // 665 / 66 rounds down to frame 10, and the key frame before it is 8. Frames 8 to 19 are left
    // to play, which makes the 12 checked below.
    ASSERT_EQ(c.format->Seek(10 * 66 + 5), rma::PNR_OK);
    c.host.file().pumpAll();
    ASSERT_EQ(c.events().back().kind, EventKind::SeekDone);
    const std::size_t from = c.events().size();
    c.playToEnd();
    ASSERT_EQ(c.events().back().kind, EventKind::StreamDone);
    expectFramesFrom(c.events(), from, plan, 8, 12);
    EXPECT_EQ(c.finish(), "");
}

// The frame chunk reads follow the four reads of the header sequence.
std::string frameReadLabel(std::size_t frameRead) {
    return readBufferLabel(4 + frameRead);
}

TEST(Seeking, SeekWhileFragmentingGivesTheHeldFrameBackAndRestartsAtTheKeyFrame) {
    // Three fragments per frame; key frames 0, 4 and 8.
    const writer::RecordingPlan plan = recordingWithLengths(std::vector<std::uint32_t>(10, 1000), 4);
    ComponentUnderTest c(plan, {.mode = Mode::Deferred});
    c.openWithHeaders();
    for (int i = 0; i < 4; ++i) {  // frame 0 whole, then frame 1's fragment 0
        c.format->GetPacket(0);
        c.host.file().pumpAll();
    }
    ASSERT_EQ(c.component->readerState(), ReaderState::Fragmenting);
    ASSERT_TRUE(c.holdsFrame());
    // The ledger still lists the buffer of the second frame read, so the component is keeping it
    // for the fragments not yet sent. This makes the count of 0 after the Seek meaningful.
    ASSERT_EQ(countOf(c.host.ledger(), frameReadLabel(2)), 1u);

    ASSERT_EQ(c.format->Seek(5 * 66), rma::PNR_OK);
    // Given back at the Seek, before the file seek completes.
    EXPECT_FALSE(c.holdsFrame());
    EXPECT_EQ(countOf(c.host.ledger(), frameReadLabel(2)), 0u);
    EXPECT_EQ(c.component->readerState(), ReaderState::KeyFrameSeek);
    EXPECT_EQ(c.format->GetPacket(0), rma::PNR_UNEXPECTED) << "no fragment of the abandoned frame";
    c.host.file().pumpAll();
    ASSERT_EQ(c.events().back().kind, EventKind::SeekDone);

    // Taken before fragment 0 of frame 4 is requested, so that the packet checked by the helper
    // and those from playToEnd together make up the whole frame.
    const std::size_t from = c.events().size();
    expectFirstFragmentOf(c, plan, 4, 4 * kPeriod66);
    c.playToEnd();
    expectFramesFrom(c.events(), from, plan, 4, 6);
    EXPECT_EQ(c.finish(), "");
}

// A request that a seek overtakes gets no answer at all, neither a packet nor a failure. The host
// has to ask again after SeekDone, and the late data must not be mistaken for the new frame.
TEST(Seeking, SeekWhileAFrameReadIsOutstandingLeavesThatReadUnanswered) {
    const writer::RecordingPlan plan = recordingWithLengths(std::vector<std::uint32_t>(12, 300), 8);
    ComponentUnderTest c(plan, {.mode = Mode::Deferred});
    c.openWithHeaders();
    ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
    ASSERT_EQ(c.component->readerState(), ReaderState::FrameRead);
    const std::size_t from = c.events().size();

    ASSERT_EQ(c.format->Seek(9 * 66), rma::PNR_OK);
    EXPECT_EQ(c.component->readerState(), ReaderState::KeyFrameSeek);
    // The overtaken read stays queued in the file object ahead of the new seek, so its completion
    // is bound to arrive while the seek is still awaited.
    ASSERT_EQ(c.host.file().pending(), 2u);
    // A frame chunk handed in directly is refused in KeyFrameSeek, and not kept.
    std::vector<std::uint8_t> chunk = {'0', '0', 'd', 'c', 4, 0, 0, 0, 1, 2, 3, 4};
    auto stray = rma::RefPtr<host::Buffer>::adopt(
        c.host.ledger().make<host::Buffer>(host::Origin::Host, "stray", chunk));
    EXPECT_EQ(c.fileResponse->ReadDone(rma::PNR_OK, stray.get()), rma::PNR_UNEXPECTED);
    // Only the test's own reference is left, which shows that the refused call did not hold on to
    // the buffer.
    EXPECT_EQ(stray->count(), 1u);
    stray.reset();
    // The frame read completes first; it meets KeyFrameSeek and is refused.
    ASSERT_TRUE(c.host.file().pump());
    EXPECT_EQ(c.events().size(), from);
    EXPECT_EQ(c.component->readerState(), ReaderState::KeyFrameSeek);
    EXPECT_FALSE(c.holdsFrame());
    EXPECT_EQ(countOf(c.host.ledger(), frameReadLabel(1)), 0u) << "the refused read's buffer is not kept";
    ASSERT_TRUE(c.host.file().pump());
    EXPECT_EQ(kindsFrom(c.events(), from), std::vector<EventKind>{EventKind::SeekDone});
    EXPECT_EQ(c.component->readerState(), ReaderState::Ready);
    expectFirstFragmentOf(c, plan, 8, 8 * kPeriod66);
    EXPECT_EQ(c.finish(), "");
}

// Seeks are not queued up. The later one takes over frame number, clock and the right to an answer
// at once, though both file seeks are issued and both complete: 9 * 66 leads to key frame 8, 17 *
// 66 to 16.
TEST(Seeking, SecondSeekReplacesTheFirstAndGetsTheOneAnswer) {
    const writer::RecordingPlan plan = recordingWithLengths(std::vector<std::uint32_t>(20, 44), 8);
    const std::vector<std::uint32_t> chunkOffsets = writer::frameChunkOffsets(plan);
    ComponentUnderTest c(plan, {.mode = Mode::Deferred});
    c.openWithHeaders();
    const std::size_t calls = c.host.file().calls().size();
    const std::size_t from = c.events().size();
    ASSERT_EQ(c.format->Seek(9 * 66), rma::PNR_OK);
    ASSERT_EQ(c.format->Seek(17 * 66), rma::PNR_OK);
    EXPECT_EQ(callsFrom(c.host.file(), calls),
              (std::vector<FileCall>{seekCall(chunkOffsets[8]), seekCall(chunkOffsets[16])}));
    EXPECT_EQ(c.component->readerState(), ReaderState::KeyFrameSeek);
    EXPECT_EQ(c.component->currentFrameNumber(), 16u);
    EXPECT_EQ(c.component->currentPacketTime(), 16 * kPeriod66);
    // Answering here would tell the host that its seek is done while the file stands at frame 8's
    // chunk and the counter already says 16.
    ASSERT_TRUE(c.host.file().pump());  // the first seek's completion is refused
    EXPECT_EQ(c.events().size(), from);
    EXPECT_EQ(c.component->readerState(), ReaderState::KeyFrameSeek);
    ASSERT_TRUE(c.host.file().pump());
    EXPECT_EQ(kindsFrom(c.events(), from), std::vector<EventKind>{EventKind::SeekDone});
    EXPECT_EQ(c.component->readerState(), ReaderState::Ready);
    // With the answer given, a further completion finds nothing waiting for it. It is refused and
    // the host hears of no second SeekDone.
    EXPECT_EQ(c.fileResponse->SeekDone(rma::PNR_OK), rma::PNR_UNEXPECTED);
    EXPECT_EQ(c.events().size(), from + 1);
    expectFirstFragmentOf(c, plan, 16, 16 * kPeriod66);
    EXPECT_EQ(c.finish(), "");
}

// Each seek displaces what is outstanding: first the header seek of a second
// stream header request, then a frame read. The host goes on as soon as its
// SeekDone comes, with completions still queued. Every displaced completion
// is refused, so every frame delivered afterwards carries the bytes of its
// own chunk; taking the header seek's completion for the first seek's would
// leave that seek's completion to answer the second, and the frame read made
// in between would come in as the second seek's frame.
TEST(Seeking, EveryDisplacedCompletionIsRefusedAndFramesStayTheirOwn) {
    const writer::RecordingPlan plan = recordingWithLengths(std::vector<std::uint32_t>(20, 44), 4);
    ComponentUnderTest c(plan, {.mode = Mode::Deferred});
    c.openWithHeaders();
    const std::size_t from = c.events().size();
    // Completes one file operation at a time and stops at the first answer, so that later
    // completions stay queued for the next step; pumpAll would deliver them and lose the case. If
    // the queue runs dry without an answer the loop ends too, and the assertion reports it.
    const auto pumpUntilSeekDone = [&] {
        const std::size_t before = c.events().size();
        while (c.events().size() == before && c.host.file().pump()) {
        }
        ASSERT_EQ(kindsFrom(c.events(), before), std::vector<EventKind>{EventKind::SeekDone});
    };
    ASSERT_EQ(c.format->GetStreamHeader(0), rma::PNR_OK);  // its seek to 88 is outstanding
    ASSERT_EQ(c.format->Seek(5 * 66), rma::PNR_OK);
    pumpUntilSeekDone();
    ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
    // Displaces the read just requested for frame 4. The target 13 leads to key frame 12, so
    // frames 12 to 19, eight in all, remain to be played.
    ASSERT_EQ(c.format->Seek(13 * 66), rma::PNR_OK);
    pumpUntilSeekDone();
    EXPECT_EQ(c.component->readerState(), ReaderState::Ready);

    const std::size_t played = c.events().size();
    c.playToEnd();
    // Counts every event since the header request, which excludes a StreamHeaderReady for the
    // displaced request and any packet from the displaced frame read.
    EXPECT_EQ(kindsFrom(c.events(), from).size(), 2 + packetsFrom(c.events(), played).size() + 1)
        << "two SeekDone, the packets and StreamDone";
    expectFramesFrom(c.events(), played, plan, 12, 8);
    EXPECT_EQ(c.finish(), "");
}

// A second InitFileFormat with the same file object, while a seek and the
// first Init are still to complete: their completions are refused, the
// second Init's answers the host, and the frames after a seek are their own.
TEST(Seeking, ReopeningTheSameFileObjectRefusesWhatTheFirstOpeningOwes) {
    const writer::RecordingPlan plan = recordingWithLengths(std::vector<std::uint32_t>(20, 44), 4);
    ComponentUnderTest c(plan, {.mode = Mode::Deferred});
    c.openWithHeaders();
    const std::size_t from = c.events().size();
    ASSERT_EQ(c.format->Seek(5 * 66), rma::PNR_OK);
    ASSERT_EQ(c.format->InitFileFormat(nullptr, c.host.formatResponse(), c.host.fileObject()), rma::PNR_OK);
    ASSERT_EQ(c.format->InitFileFormat(nullptr, c.host.formatResponse(), c.host.fileObject()), rma::PNR_OK);
    // The file object holds the seek and both Inits, and hands out their completions in the order
    // they were requested. The component must tell them apart although all come from the same
    // object.
    ASSERT_EQ(c.host.file().pending(), 3u);
    ASSERT_TRUE(c.host.file().pump());  // the seek's
    ASSERT_TRUE(c.host.file().pump());  // the first Init's
    EXPECT_EQ(c.events().size(), from);
    EXPECT_EQ(c.component->readerState(), ReaderState::InitPending);
    ASSERT_TRUE(c.host.file().pump());
    EXPECT_EQ(kindsFrom(c.events(), from), std::vector<EventKind>{EventKind::InitDone});
    EXPECT_EQ(c.component->readerState(), ReaderState::Ready);

    // The index went with the first opening; once the headers are read
    // again, a seek and the frames from its key frame.
    EXPECT_FALSE(c.holdsIndex());
    // Each header request is completed before the next is made. The stream header is the step that
    // brings the index back, so the seek below depends on both.
    c.format->GetFileHeader();
    c.host.file().pumpAll();
    c.format->GetStreamHeader(0);
    c.host.file().pumpAll();
    ASSERT_EQ(c.format->Seek(13 * 66), rma::PNR_OK);
    c.host.file().pumpAll();
    const std::size_t played = c.events().size();
    c.playToEnd();
    expectFramesFrom(c.events(), played, plan, 12, 8);
    EXPECT_EQ(c.finish(), "");
}

// An index belongs to the file it was read from. After a new
// InitFileFormat, with the same file object or another, a Seek before that
// file's stream header is refused and changes nothing; the Init is not
// taken the place of, and the opening gets its answer.
TEST(Seeking, SeekAfterReopeningIsRefusedUntilTheNewStreamHeader) {
    const writer::RecordingPlan plan = recordingWithLengths(std::vector<std::uint32_t>(20, 44), 4);
    const auto bytes = writer::buildRecording(plan);
    for (const bool sameFile : {true, false}) {
        SCOPED_TRACE(sameFile ? "the same file object" : "another file object");
        ComponentUnderTest c(bytes, {.mode = Mode::Deferred});
        c.openWithHeaders();
        ASSERT_EQ(c.playToEnd(3).size(), 3u);
        auto& ledger = c.host.ledger();
        // The second object has the same bytes, so a stale index would fit it perfectly. The
        // refusals below therefore rest on the reopening and not on a mismatch in the data.
        auto other = rma::RefPtr<host::MemoryFileObject>::adopt(ledger.make<host::MemoryFileObject>(
            host::Origin::Host, "second file", ledger, bytes, Mode::Deferred));
        host::MemoryFileObject& file = sameFile ? c.host.file() : *other.get();
        const std::size_t from = c.events().size();
        ASSERT_EQ(c.format->InitFileFormat(nullptr, c.host.formatResponse(), &file), rma::PNR_OK);
        ASSERT_EQ(file.pending(), 1u);  // the Init

        // The view is taken after the Init is requested and compared after the refused seeks, so
        // the Init's own effects are left out and any trace of a Seek shows.
        const ReaderView before = viewOf(c);
        EXPECT_EQ(before.state, ReaderState::InitPending);
        EXPECT_FALSE(before.holdsIndex);
        const std::size_t calls = file.calls().size();
        // Time 0 is included because the first frame's place might seem known without an index; it
        // is refused like the others.
        for (rma::UINT32 time : {0u, 5u * 66u, 13u * 66u}) {
            EXPECT_EQ(c.format->Seek(time), rma::PNR_UNEXPECTED) << "Seek " << time;
        }
        EXPECT_EQ(viewOf(c), before);
        EXPECT_EQ(file.calls().size(), calls) << file.describeCalls();
        EXPECT_EQ(file.pending(), 1u);
        file.pumpAll();
        ASSERT_EQ(kindsFrom(c.events(), from), std::vector<EventKind>{EventKind::InitDone});
        EXPECT_EQ(c.component->readerState(), ReaderState::Ready);
        // Being Ready is not enough for a seek. It is tried after InitDone and again after the
        // file header, and is accepted only once the stream header has been read.
        EXPECT_EQ(c.format->Seek(5 * 66), rma::PNR_UNEXPECTED) << "the file header is not the index";

        c.format->GetFileHeader();
        file.pumpAll();
        EXPECT_EQ(c.format->Seek(5 * 66), rma::PNR_UNEXPECTED);
        c.format->GetStreamHeader(0);
        file.pumpAll();
        ASSERT_EQ(c.format->Seek(13 * 66), rma::PNR_OK);
        file.pumpAll();
        ASSERT_EQ(c.events().back().kind, EventKind::SeekDone);
        const std::size_t played = c.events().size();
        // The loop pumps `file`, which in the second pass is not the host's own file object. Eight
        // single-packet frames and the StreamDone need 9 requests; the limit of 100 keeps a stream
        // that does not end from hanging the test.
        for (std::size_t i = 0; i < 100; ++i) {
            const std::size_t seen = c.events().size();
            ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
            file.pumpAll();
            // Every request must bring an event, or back() below would look at an old one.
            ASSERT_GT(c.events().size(), seen);
            if (c.events().back().kind == EventKind::StreamDone) {
                break;
            }
        }
        expectFramesFrom(c.events(), played, plan, 12, 8);

        c.host.file().discardPending();
        // The result 0 shows that this was the last reference to the component. It goes while the
        // test still holds the second file object, and the pointer is then cleared because nothing
        // is left behind it.
        ASSERT_EQ(c.unknown->Release(), 0u);
        c.unknown = nullptr;
        other.reset();
        EXPECT_EQ(c.finish(), "");
    }
}

TEST(Seeking, GetPacketBetweenSeekAndSeekDoneIsRefused) {
    ComponentUnderTest c(recordingWithLengths(std::vector<std::uint32_t>(10, 600), 4),
                         {.mode = Mode::Deferred});
    c.openWithHeaders();
    ASSERT_EQ(c.format->Seek(4 * 66), rma::PNR_OK);
    const std::size_t calls = c.host.file().calls().size();
    const std::size_t events = c.events().size();
    const ReaderView before = viewOf(c);
    // Both stream numbers get the same refusal, and neither may disturb the seek: its SeekDone
    // still arrives, once, after the pump.
    for (rma::UINT16 stream : {0, 1}) {
        EXPECT_EQ(c.format->GetPacket(stream), rma::PNR_UNEXPECTED);
    }
    EXPECT_EQ(c.host.file().calls().size(), calls);
    EXPECT_EQ(c.events().size(), events);
    EXPECT_EQ(viewOf(c), before);
    c.host.file().pumpAll();
    EXPECT_EQ(kindsFrom(c.events(), events), std::vector<EventKind>{EventKind::SeekDone});
    EXPECT_EQ(c.finish(), "");
}

// The status of the file seek is handed on as it is, including a value that is not one of the
// named constants; nothing is mapped to a general failure.
TEST(Seeking, FailedFileSeekReachesTheHostUnchanged) {
    constexpr unsigned kKeyFrameSeekCall = 5;  // after 0, 88, the index chunk and 2048
    for (rma::PN_RESULT status : {rma::PNR_INVALID_FILE, rma::PNR_OUTOFMEMORY, rma::PN_RESULT{0x80004005u}}) {
        for (Mode mode : {Mode::Immediate, Mode::Deferred}) {
            SCOPED_TRACE(std::to_string(status) + (mode == Mode::Immediate ? " immediate" : " deferred"));
            ComponentUnderTest c(recordingWithLengths(std::vector<std::uint32_t>(10, 50), 4), {.mode = mode});
            c.openWithHeaders();
            // The fault is counted in seek calls since the file was opened, so a change in the
            // number of seeks made by the header sequence would move it to the wrong call.
            c.host.file().addFault(
                fileFault(FileOp::Seek, kKeyFrameSeekCall, FaultAction::FailStatus, status));
            const std::size_t from = c.events().size();
            // Seek returns PNR_OK even when the file fails within the call in immediate mode. The
            // failure reaches the host only as the status of SeekDone.
            ASSERT_EQ(c.format->Seek(6 * 66), rma::PNR_OK);
            c.host.file().pumpAll();
            ASSERT_EQ(kindsFrom(c.events(), from), std::vector<EventKind>{EventKind::SeekDone});
            EXPECT_EQ(c.events().back().status, status);
            // A failed seek does not leave the reader stuck in KeyFrameSeek. The position isn't
            // rolled back either: target 6 chose key frame 4, and frame number and clock stay
            // there.
            EXPECT_EQ(c.component->readerState(), ReaderState::Ready);
            EXPECT_EQ(c.component->currentFrameNumber(), 4u);
            EXPECT_EQ(c.component->currentPacketTime(), 4 * kPeriod66);
            EXPECT_TRUE(c.reports().empty());
            EXPECT_EQ(c.finish(), "");
        }
    }
}

// The host's answer method runs while Seek is still on the stack. The reader must have left
// KeyFrameSeek before it calls SeekDone, or the nested GetPacket would be refused.
TEST(Seeking, GetPacketFromInsideSeekDoneIsTaken) {
    const writer::RecordingPlan plan = recordingWithLengths(std::vector<std::uint32_t>(10, 700), 3);
    ComponentUnderTest c(plan);
    c.openWithHeaders();
    std::optional<rma::PN_RESULT> inside;
    // The nested GetPacket brings a PacketReady through this same callback, so the check of the
    // kind is what keeps it from asking for packet after packet.
    c.host.response().onAnswer = [&](const Event& event) {
        if (event.kind == EventKind::SeekDone) {
            inside = c.format->GetPacket(0);
        }
    };
    const std::size_t from = c.events().size();
    ASSERT_EQ(c.format->Seek(7 * 66), rma::PNR_OK);
    c.host.response().onAnswer = nullptr;
    ASSERT_TRUE(inside.has_value()) << "SeekDone comes inside Seek";
    EXPECT_EQ(*inside, rma::PNR_OK);
    // SeekDone must be recorded before the packet it led to. Target 7 with key frames at 0, 3, 6
    // and 9 gives frame 6.
    ASSERT_EQ(kindsFrom(c.events(), from),
              (std::vector<EventKind>{EventKind::SeekDone, EventKind::PacketReady}));
    const host::Fragment fragment = fragmentOf(c.events().back());
    EXPECT_EQ(fragment.frameNumber, 6u);
    EXPECT_EQ(fragment.fragmentNumber, 0u);
    EXPECT_EQ(c.events().back().time, 6 * kPeriod66);
    EXPECT_EQ(c.finish(), "");
}

// A refusal is the return value alone: no SeekDone follows, the file is not touched and the
// reader's view stays equal. The rows cover the steps of opening that are still to come, a closed
// component, and recordings whose index gives no usable entry.
TEST(Seeking, RefusedSeekChangesNothingAndMakesNoFileCall) {
    using Setup = std::function<void(ComponentUnderTest&)>;
    const writer::RecordingPlan valid = recordingWithLengths(std::vector<std::uint32_t>(10, 700), 4);
    writer::RecordingPlan noEntries = valid;
    noEntries.indexEntryCount = 0;
    writer::RecordingPlan partialEntry = valid;
    // An index entry takes 16 bytes, so a chunk of 14 holds no whole one and counts as empty.
    partialEntry.indexSizeOverride = 14;
    writer::RecordingPlan notAnIndex = valid;
    notAnIndex.indexId = "JUNK";
    const struct {
        const char* name;
        const writer::RecordingPlan& plan;
        Setup setup;
    } cases[] = {
        {"before InitPlugin", valid, [](ComponentUnderTest&) {}},
        {"file opened without InitPlugin", valid,
         [](ComponentUnderTest& c) {
             c.format->InitFileFormat(nullptr, c.host.formatResponse(), c.host.fileObject());
             c.host.file().pumpAll();
         }},
        {"before the stream header", valid,
         [](ComponentUnderTest& c) {
             c.open();
             c.format->GetFileHeader();
             c.host.file().pumpAll();
         }},
        {"after Close", valid,
         [](ComponentUnderTest& c) {
             c.openWithHeaders();
             c.format->GetPacket(0);
             c.format->Close();
         }},
        {"index without entries", noEntries, [](ComponentUnderTest& c) { c.openWithHeaders(); }},
        {"index shorter than one entry", partialEntry, [](ComponentUnderTest& c) { c.openWithHeaders(); }},
        {"after \"Corrupt file: no index\"", notAnIndex, [](ComponentUnderTest& c) { c.openWithHeaders(); }},
    };
    for (const auto& [name, plan, setup] : cases) {
        SCOPED_TRACE(name);
        ComponentUnderTest c(plan);
        setup(c);
        // Taken after the setup, since the rows bring the component into different states and each
        // is compared only with itself.
        const ReaderView before = viewOf(c);
        const std::size_t calls = c.host.file().calls().size();
        const std::size_t events = c.events().size();
        for (rma::UINT32 time : {0u, 5u * 66u, 0xFFFFFFFFu}) {
            EXPECT_EQ(c.format->Seek(time), rma::PNR_UNEXPECTED) << "Seek " << time;
        }
        // Pumping before the comparisons gives any operation a refused Seek might have queued the
        // chance to show itself.
        c.host.file().pumpAll();
        EXPECT_EQ(viewOf(c), before);
        EXPECT_EQ(c.host.file().calls().size(), calls) << c.host.file().describeCalls();
        EXPECT_EQ(c.events().size(), events);
        EXPECT_EQ(c.finish(), "");
    }
}

TEST(Seeking, FramePeriodZeroRefusesEverySeekButPlays) {
    writer::RecordingPlan plan = recordingWithLengths({300, 800, 5}, 1);
    // 999 microseconds come to 0 whole milliseconds. A seek would have to divide the time by this
    // period, so each one is refused, while playing needs no such division and goes on with every
    // frame at time 0.
    plan.microSecPerFrame = 999;
    ComponentUnderTest c(plan);
    c.openWithHeaders();
    const Event* header = c.host.response().last(EventKind::StreamHeaderReady);
    ASSERT_NE(header, nullptr);
    ASSERT_NE(header->values, nullptr);
    EXPECT_EQ(header->values->ulong32("Duration"), 0u);
    const std::size_t calls = c.host.file().calls().size();
    const ReaderView before = viewOf(c);
    for (rma::UINT32 time : {0u, 1u, 1000u}) {
        EXPECT_EQ(c.format->Seek(time), rma::PNR_UNEXPECTED) << "Seek " << time;
    }
    EXPECT_EQ(viewOf(c), before);
    EXPECT_EQ(c.host.file().calls().size(), calls);

    const Reassembly played = reassemble(c.playToEnd());
    EXPECT_EQ(played.violations, "");
    ASSERT_EQ(played.frames.size(), 3u);
    for (std::uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(played.frames[k].time, 0u);
        EXPECT_EQ(played.frames[k].bytes, travellingBytes(plan, k));
    }
    EXPECT_EQ(c.events().back().kind, EventKind::StreamDone);
    // The refusal holds after the stream has ended as well, so this recording can't be rewound to
    // the start by a seek.
    EXPECT_EQ(c.format->Seek(0), rma::PNR_UNEXPECTED);
    EXPECT_EQ(c.finish(), "");
}

TEST(Seeking, CompletionsOutstandingAtCloseAreRefused) {
    const writer::RecordingPlan plan = recordingWithLengths(std::vector<std::uint32_t>(10, 600), 4);
    const struct {
        const char* name;
        std::function<void(ComponentUnderTest&)> start;
        ReaderState outstanding;
    } cases[] = {
        {"frame read", [](ComponentUnderTest& c) { c.format->GetPacket(0); }, ReaderState::FrameRead},
        {"key-frame seek", [](ComponentUnderTest& c) { c.format->Seek(5 * 66); }, ReaderState::KeyFrameSeek},
    };
    for (const auto& [name, start, outstanding] : cases) {
        SCOPED_TRACE(name);
        ComponentUnderTest c(plan, {.mode = Mode::Deferred});
        c.openWithHeaders();
        start(c);
        ASSERT_EQ(c.component->readerState(), outstanding);
        // One operation is left in the file object, so its completion reaches the component after
        // Close.
        ASSERT_EQ(c.host.file().pending(), 1u);
        ASSERT_EQ(c.format->Close(), rma::PNR_OK);
        const std::size_t events = c.events().size();
        c.host.file().pumpAll();
        EXPECT_EQ(c.events().size(), events);
        // The state still reads as if the completion were awaited, so it can't be what turns it
        // away. Close has to be remembered apart from the state, and a check of the state alone
        // would accept the late call.
        EXPECT_EQ(c.component->readerState(), outstanding) << "Close leaves the state";
        EXPECT_FALSE(c.holdsFrame());
        std::vector<std::uint8_t> chunk = {'0', '0', 'd', 'c', 2, 0, 0, 0, 7, 7};
        auto stray = rma::RefPtr<host::Buffer>::adopt(
            c.host.ledger().make<host::Buffer>(host::Origin::Host, "stray", chunk));
        EXPECT_EQ(c.fileResponse->ReadDone(rma::PNR_OK, stray.get()), rma::PNR_UNEXPECTED);
        // Both completions are tried in both rows, so one of the two matches the state that Close
        // left behind and is refused all the same.
        EXPECT_EQ(c.fileResponse->SeekDone(rma::PNR_OK), rma::PNR_UNEXPECTED);
        EXPECT_EQ(stray->count(), 1u);
        stray.reset();
        EXPECT_EQ(c.events().size(), events);
        EXPECT_EQ(c.finish(), "");
    }
}

}  // namespace
}  // namespace zevr::test
