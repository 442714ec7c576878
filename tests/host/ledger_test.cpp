/*
 * Exercises the Ledger, which creates reference-counted objects, follows their AddRef and Release
 * calls, and reports leaks and misuse as text through problems(). An object whose count reaches
 * zero is marked released but stays in memory until collect or the ledger's own destruction, so
 * tests can still inspect it. Objects may hold references on one another, as a Packet does on its
 * Buffer, and give them back on their final release.
 */
#include <gtest/gtest.h>

#include "host/buffer.h"
#include "host/ledger.h"
#include "host/packet.h"

namespace zevr::host {
namespace {

TEST(Ledger, CountsFromOneAndReportsLiveObjects) {
    Ledger ledger;
    Buffer* buffer = ledger.make<Buffer>(Origin::Factory, "frame");
    // make hands over an object that already has one reference, so the first AddRef gives 2.
    EXPECT_EQ(buffer->AddRef(), 2u);
    EXPECT_EQ(buffer->Release(), 1u);
    ASSERT_EQ(ledger.live().size(), 1u);
    EXPECT_EQ(ledger.live()[0].label, "frame");
    EXPECT_NE(ledger.problems().find("still referenced: Buffer \"frame\""), std::string::npos);

    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_TRUE(buffer->released());
    EXPECT_TRUE(ledger.live().empty());
    EXPECT_EQ(ledger.problems(), "");
}

TEST(Ledger, ReleasePastZeroIsRecordedAndTheObjectStaysReadable) {
    Ledger ledger;
    const rma::UINT8 bytes[] = {1, 2, 3};
    Buffer* buffer = ledger.make<Buffer>(Origin::Factory, "index", std::span<const rma::UINT8>(bytes));
    buffer->Release();
    // The first Release was legitimate, 1 to 0. This one and the AddRef after it are the two
    // errors, and the count stays at 0 instead of wrapping or reviving the object.
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(buffer->AddRef(), 0u);
    ASSERT_EQ(ledger.errors().size(), 2u);
    EXPECT_EQ(ledger.errors()[0].op, Ledger::Op::OverRelease);
    EXPECT_EQ(ledger.errors()[1].op, Ledger::Op::AddRefAfterRelease);
    EXPECT_EQ(buffer->bytes().size(), 3u);
    EXPECT_NE(ledger.problems().find("released past zero: Buffer \"index\""), std::string::npos);
}

TEST(Ledger, CallOnReleasedObjectIsAnError) {
    Ledger ledger;
    Buffer* buffer = ledger.make<Buffer>(Origin::Factory, "gone");
    buffer->Release();
    // The call is refused as well as recorded, so the caller sees a failure too.
    EXPECT_EQ(buffer->SetSize(4), rma::PNR_UNEXPECTED);
    ASSERT_EQ(ledger.errors().size(), 1u);
    EXPECT_EQ(ledger.errors()[0].op, Ledger::Op::CallAfterRelease);
}

TEST(Ledger, LogsReferenceOrderWhenAsked) {
    Ledger ledger;
    ledger.recordOrder(true);
    Buffer* first = ledger.make<Buffer>(Origin::Host, "first");
    Buffer* second = ledger.make<Buffer>(Origin::Host, "second");
    first->AddRef();
    second->Release();
    first->Release();
    first->Release();
    // One AddRef and three Releases; creation is not logged.
    ASSERT_EQ(ledger.refLog().size(), 4u);
    EXPECT_EQ(ledger.refLog()[0].op, Ledger::Op::AddRef);
    EXPECT_EQ(ledger.refLog()[0].countAfter, 2u);
    // finalReleases lists only drops to zero: second goes 1 to 0 while first is still at 2.
    // releaseOrder lists every Release, so first appears twice.
    EXPECT_EQ(ledger.finalReleases(), (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(ledger.releaseOrder(), (std::vector<std::string>{"second", "first", "first"}));
}

TEST(Ledger, ReleasedObjectGivesBackWhatItHolds) {
    Ledger ledger;
    Buffer* buffer = ledger.make<Buffer>(Origin::Factory, "payload");
    Packet* packet = ledger.make<Packet>(Origin::Factory, "packet");
    // Set raises the buffer to 2. The creator's Release leaves 1, and the packet's final release
    // takes it to 0.
    packet->Set(buffer, 66, 0, 1, 0);
    buffer->Release();
    EXPECT_EQ(buffer->count(), 1u);
    packet->Release();
    EXPECT_EQ(buffer->count(), 0u);
    EXPECT_EQ(ledger.problems(), "");
}

TEST(Ledger, CollectFreesOnlyReleasedObjects) {
    Ledger ledger;
    Buffer* kept = ledger.make<Buffer>(Origin::Factory, "kept");
    Packet* packet = ledger.make<Packet>(Origin::Factory, "packet");
    Buffer* payload = ledger.make<Buffer>(Origin::Factory, "payload");
    packet->Set(payload, 0, 0, 1, 0);
    payload->Release();
    packet->Release();  // gives back the payload too
    // Packet and payload have both reached zero; kept still has its creation reference and must
    // survive.
    EXPECT_EQ(ledger.collect(), 2u);
    ASSERT_EQ(ledger.all().size(), 1u);
    EXPECT_EQ(ledger.all()[0].label, "kept");
    EXPECT_EQ(kept->Release(), 0u);
    EXPECT_EQ(ledger.problems(), "");
}

TEST(Ledger, DestroysObjectsThatStillHoldEachOther) {
    // Leaked objects referring to each other must be freed without touching
    // freed memory; run under a sanitizer this catches a wrong order.
    auto ledger = std::make_unique<Ledger>();
    Packet* packet = ledger->make<Packet>(Origin::Factory, "leaked packet");
    Buffer* buffer = ledger->make<Buffer>(Origin::Factory, "leaked buffer");
    packet->Set(buffer, 0, 0, 1, 0);
    // Both creation references and the packet's reference on the buffer are outstanding when the
    // ledger is destroyed.
    EXPECT_EQ(ledger->live().size(), 2u);
    ledger.reset();
}

}  // namespace
}  // namespace zevr::host
