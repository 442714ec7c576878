// Each subsystem's state on its own, without the component: the held frame,
// the held index and the bookkeeping of file calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/buffer.h"
#include "host/ledger.h"
#include "host/values.h"
#include "packets/held_frame.h"
#include "reader/file_call_book.h"
#include "reader/held_index.h"

namespace zevr::test {
namespace {

// The counts tell who owns what: the test keeps one reference and hold adds one, so the count goes
// from 1 to 2, and release brings it back to 1. The payload is the 1000 bytes behind the 8 bytes
// skipped at the front of the chunk.
TEST(HeldFrame, HoldsOneReferenceAndReleaseLeavesNothingPointingIntoIt) {
    host::Ledger ledger;
    const std::vector<std::uint8_t> chunk(8 + 1000, 7);
    auto buffer = rma::RefPtr<rma::IRMABuffer>::adopt(
        ledger.make<host::Buffer>(host::Origin::FileObject, "frame", std::span<const std::uint8_t>(chunk)));
    HeldFrame frame;
    // The span points into the buffer's own bytes, so the cursor taken from it is only good while
    // a reference keeps the buffer alive.
    const Bytes payload = Bytes(buffer->GetBuffer(), buffer->GetSize()).subspan(8);
    frame.hold(buffer.get(), 1, payload, 3);
    EXPECT_EQ(dynamic_cast<host::Buffer*>(buffer.get())->count(), 2u);
    EXPECT_EQ(frame.uncompressedFrame, 1u);
    EXPECT_EQ(frame.bytesLeft, 1000u);
    EXPECT_EQ(frame.fragmentNumber, 0u);
    EXPECT_EQ(frame.fragmentCount, 3u);
    EXPECT_EQ(frame.fragmentCursor, payload.data());

    frame.release();
    EXPECT_EQ(dynamic_cast<host::Buffer*>(buffer.get())->count(), 1u);
    EXPECT_FALSE(frame.frameBuffer);
    EXPECT_EQ(frame.bytesLeft, 0u);
    EXPECT_EQ(frame.fragmentCursor, nullptr);
    frame.release();  // nothing held: nothing given back
    // The test's own reference goes before the ledger is asked, because the variable would
    // otherwise still hold it at that point.
    buffer.reset();
    EXPECT_EQ(ledger.problems(), "");
}

// Entries are the bytes divided by 16, rounded down, and the deliverable frames are the smaller of
// entries and frame count. 47 bytes give 2 entries; 160 bytes give 10, of which a frame count of 5
// lets 5 through and a frame count of 0 none.
TEST(HeldIndex, WholeEntriesOnlyAndTheFramesBothCount) {
    const struct {
        std::size_t bytes;
        rma::UINT32 frameCount;
        rma::UINT32 entries;
        rma::UINT32 deliverable;
    } cases[] = {
        {0, 5, 0, 0},  {15, 5, 0, 0},   {16, 5, 1, 1},   {47, 5, 2, 2},
        {80, 5, 5, 5}, {160, 5, 10, 5}, {160, 0, 10, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.bytes) + " bytes, frame count " + std::to_string(row.frameCount));
        // One byte more than the row asks for, so the row of 0 bytes still has a vector with
        // storage behind it; first() then cuts the view to the row's length.
        const std::vector<std::uint8_t> body(row.bytes + 1, 0);
        HeldIndex index;
        index.useEntries(Bytes(body).first(row.bytes));
        EXPECT_EQ(index.indexEntryCount, row.entries);
        // The view ends with the last whole entry: of 47 bytes it shows 32, and the 15 left over
        // are dropped.
        EXPECT_EQ(index.bytes().size(), std::size_t{row.entries} * 16);
        EXPECT_EQ(index.deliverableFrames(row.frameCount), row.deliverable);
    }
}

TEST(HeldIndex, ForgetGivesBackTheBufferThenTheHolder) {
    host::Ledger ledger;
    ledger.recordOrder(true);
    HeldIndex index;
    index.indexHolder =
        rma::RefPtr<rma::IRMAValues>::adopt(ledger.make<host::Values>(host::Origin::Factory, "holder"));
    const std::vector<std::uint8_t> body(32, 0);
    index.indexBuffer = rma::RefPtr<rma::IRMABuffer>::adopt(
        ledger.make<host::Buffer>(host::Origin::FileObject, "index", std::span<const std::uint8_t>(body)));
    index.useEntries(Bytes(index.indexBuffer->GetBuffer(), index.indexBuffer->GetSize()));
    // 32 bytes make two entries. Checking this first proves that the zeros further down come from
    // forget and not from an index that was never filled.
    ASSERT_EQ(index.indexEntryCount, 2u);
    index.forget();
    EXPECT_EQ(ledger.finalReleases(), (std::vector<std::string>{"index", "holder"}));
    // The entries pointed into the buffer just given back, so a pointer left here would dangle.
    EXPECT_EQ(index.indexEntries, nullptr);
    EXPECT_EQ(index.bytes().size(), 0u);
    // Asked with 10 frames, so the 0 can only come from the entry count.
    EXPECT_EQ(index.deliverableFrames(10), 0u);
    EXPECT_EQ(ledger.problems(), "");
}

// What each returning call means: taken as completed with its failure, or
// not, and how many completions stay owed for displaced operations.
TEST(FileCallBook, SettlingACallThatReturned) {
    // One call from begin to settle: before plays what happens while the call is still on the
    // stack, and failed is the result it then returns with.
    struct Case {
        const char* name;
        void (*before)(FileCallBook&, rma::UINT32 serial);  // between the call and its return
        bool failed;
        bool takenAsCompleted;
        rma::UINT32 owedAfter;
    };
    const Case cases[] = {
        {"succeeded", [](FileCallBook&, rma::UINT32) {}, false, false, 0},
        {"failed while waited for", [](FileCallBook&, rma::UINT32) {}, true, true, 0},
        {"failed after its completion came and the next call began",
         [](FileCallBook& book, rma::UINT32) { book.begin(); }, true, false, 0},
        {"failed after a Seek took its place", [](FileCallBook& book, rma::UINT32) { book.displace(); }, true,
         false, 0},
        {"succeeded after a Seek took its place", [](FileCallBook& book, rma::UINT32) { book.displace(); },
         false, false, 1},
        {"failed after a Seek took its place and its completion came",
         [](FileCallBook& book, rma::UINT32) {
             // The completion arrives while the displaced call has not returned yet. It is taken
             // here, so nothing is owed afterwards.
             book.displace();
             EXPECT_TRUE(book.takeDisplaced());
         },
         true, false, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        FileCallBook book;
        const rma::UINT32 serial = book.begin();
        EXPECT_EQ(book.callOnStack, serial);
        row.before(book, serial);
        // Only a call that failed while still waited for counts as completed by its return. Once
        // another call has begun or a Seek has displaced it, its failure must not be taken for the
        // newer operation's.
        EXPECT_EQ(book.settle(serial, row.failed), row.takenAsCompleted);
        // A displaced call that succeeded still has its completion to come and leaves 1 owed; one
        // that failed leaves none.
        EXPECT_EQ(book.displacedCompletions, row.owedAfter);
        EXPECT_EQ(book.displacedOnStack, 0u);
    }
}

TEST(FileCallBook, DisplacedCompletionsAreCountedOffInOrderAndForgotten) {
    FileCallBook book;
    book.settle(book.begin(), false);  // a read, outstanding
    book.displace();                   // a Seek takes its place
    book.settle(book.begin(), false);  // the Seek's own call, outstanding
    book.displace();                   // and another Seek takes that one's
    book.settle(book.begin(), false);
    EXPECT_EQ(book.displacedCompletions, 2u);
    EXPECT_TRUE(book.takeDisplaced());
    EXPECT_TRUE(book.takeDisplaced());
    EXPECT_FALSE(book.takeDisplaced()) << "the third completion is the last Seek's own";

    // The count is back at 0 here, so the last Seek's call is displaced too; otherwise forget
    // would have nothing to clear.
    book.displace();
    book.forget();
    EXPECT_EQ(book.displacedCompletions, 0u);
    EXPECT_FALSE(book.takeDisplaced());
}

}  // namespace
}  // namespace zevr::test
