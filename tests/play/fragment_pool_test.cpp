// The component's buffers and packets, made in pairs by zevr-play's class
// factory: whatever the order in which they are asked for, held and given
// back, each keeps its own count, the factory's counts of what is in use
// follow every reference, nothing is handed out while it is referenced, and
// a Release past 0 is counted rather than obeyed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "pooled_class_factory.h"
#include "rma/guids.h"
#include "rma/result.h"

namespace zevr::test {
namespace {

using player::PooledClassFactory;

rma::IRMABuffer* newBuffer(PooledClassFactory& factory) {
    void* object = nullptr;
    EXPECT_EQ(factory.CreateInstance(rma::CLSID_IRMABuffer, &object), rma::PNR_OK);
    return static_cast<rma::IRMABuffer*>(object);
}

rma::IRMAPacket* newPacket(PooledClassFactory& factory) {
    void* object = nullptr;
    EXPECT_EQ(factory.CreateInstance(rma::CLSID_IRMAPacket, &object), rma::PNR_OK);
    return static_cast<rma::IRMAPacket*>(object);
}

void expectInUse(const PooledClassFactory& factory, std::size_t buffers, std::size_t packets) {
    EXPECT_EQ(factory.buffers().inUse, buffers);
    EXPECT_EQ(factory.packets().inUse, packets);
}

// One fragment as the module makes it: buffer, packet, Set, the buffer's
// reference given back, then the packet's.
TEST(FragmentPool, AFragmentsBufferAndPacketComeBackTogetherAndServeTheNext) {
    PooledClassFactory factory;
    std::set<const void*> buffers;
    std::set<const void*> packets;
    for (int fragment = 0; fragment < 5; ++fragment) {
        rma::IRMABuffer* buffer = newBuffer(factory);
        ASSERT_EQ(buffer->SetSize(20), rma::PNR_OK);
        std::memset(buffer->GetBuffer(), fragment, 20);
        rma::IRMAPacket* packet = newPacket(factory);
        ASSERT_EQ(packet->Set(buffer, 40u * static_cast<rma::UINT32>(fragment), 0, 1, 0), rma::PNR_OK);
        EXPECT_EQ(buffer->Release(), 1u);  // the packet's
        expectInUse(factory, 1, 1);
        const player::PooledPacket* own = factory.ownPacket(packet);
        ASSERT_NE(own, nullptr);
        ASSERT_EQ(own->payload().size(), 20u);
        EXPECT_EQ(own->payload()[19], fragment);
        EXPECT_EQ(own->time(), 40u * static_cast<rma::UINT32>(fragment));
        EXPECT_EQ(packet->Release(), 0u);
        expectInUse(factory, 0, 0);
        buffers.insert(buffer);
        packets.insert(packet);
    }
    EXPECT_EQ(buffers.size(), 1u);
    EXPECT_EQ(packets.size(), 1u);
    EXPECT_EQ(factory.packets().created, 1u);
}

// Orders other than the module's: each object stays whole until its own
// last reference goes, and is not handed out again before.
TEST(FragmentPool, EveryOrderKeepsEachObjectUntilItsLastReference) {
    PooledClassFactory factory;

    // The packet first, and the buffer outliving the packet.
    rma::IRMAPacket* packet = newPacket(factory);
    rma::IRMABuffer* buffer = newBuffer(factory);
    ASSERT_EQ(buffer->SetSize(3), rma::PNR_OK);
    std::memcpy(buffer->GetBuffer(), "abc", 3);
    packet->Set(buffer, 7, 0, 1, 0);
    EXPECT_EQ(packet->Release(), 0u);
    expectInUse(factory, 1, 0);
    ASSERT_EQ(buffer->GetSize(), 3u);
    EXPECT_EQ(std::memcmp(buffer->GetBuffer(), "abc", 3), 0);

    // While that buffer is held, new buffers and packets are others.
    rma::IRMABuffer* second = newBuffer(factory);
    rma::IRMABuffer* third = newBuffer(factory);
    rma::IRMAPacket* other = newPacket(factory);
    EXPECT_NE(second, buffer);
    EXPECT_NE(third, buffer);
    EXPECT_NE(third, second);
    expectInUse(factory, 3, 1);

    // A packet that holds another pair's buffer gives it back when it goes,
    // and one Set after another gives back the first buffer.
    other->Set(third, 0, 0, 1, 0);
    other->Set(second, 0, 0, 1, 0);
    EXPECT_EQ(third->Release(), 0u);
    EXPECT_EQ(second->Release(), 1u);
    expectInUse(factory, 2, 1);
    EXPECT_EQ(other->Release(), 0u);
    expectInUse(factory, 1, 0);
    EXPECT_EQ(buffer->Release(), 0u);
    expectInUse(factory, 0, 0);

    // Everything came back: the next ones are made from what exists.
    const std::size_t made = factory.packets().created;
    std::vector<rma::IRMABuffer*> again;
    for (std::size_t i = 0; i < made; ++i) {
        again.push_back(newBuffer(factory));
    }
    EXPECT_EQ(factory.packets().created, made);
    for (rma::IRMABuffer* b : again) {
        b->Release();
    }
    expectInUse(factory, 0, 0);
}

player::PooledBuffer& own(rma::IRMABuffer* buffer) {
    return *static_cast<player::PooledBuffer*>(buffer);
}

TEST(FragmentPool, AReleasePastZeroIsCountedAndChangesNothing) {
    PooledClassFactory factory;
    rma::IRMABuffer* buffer = newBuffer(factory);
    rma::IRMAPacket* packet = newPacket(factory);
    packet->Set(buffer, 0, 0, 1, 0);
    buffer->Release();
    packet->Release();
    // Both are free now: neither Release may touch the counts.
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(packet->Release(), 0u);
    EXPECT_EQ(own(buffer).overReleases(), 1u);
    EXPECT_EQ(factory.ownPacket(packet)->overReleases(), 1u);
    expectInUse(factory, 0, 0);

    // The component giving back a reference too many on a buffer its packet
    // holds: the packet's own reference is the one that finds none left.
    rma::IRMABuffer* b = newBuffer(factory);
    rma::IRMAPacket* p = newPacket(factory);
    ASSERT_EQ(b, buffer);  // the pair came back and serves again
    p->Set(b, 0, 0, 1, 0);
    b->Release();
    b->Release();
    expectInUse(factory, 0, 1);
    EXPECT_EQ(own(b).overReleases(), 1u);
    p->Release();
    EXPECT_EQ(own(b).overReleases(), 2u);
    expectInUse(factory, 0, 0);
    // Only once back: the next two buffers are two objects.
    rma::IRMABuffer* first = newBuffer(factory);
    rma::IRMABuffer* second = newBuffer(factory);
    EXPECT_NE(first, second);
    first->Release();
    second->Release();
    expectInUse(factory, 0, 0);
}

}  // namespace
}  // namespace zevr::test
