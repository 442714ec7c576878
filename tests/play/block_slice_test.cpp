// A buffer that views a slice of a read-ahead block: its bytes are the
// block's until a change would reach past the slice, which first moves them
// into storage of the buffer's own and lets the block go.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pooled_class_factory.h"
#include "rma/result.h"

namespace zevr::test {
namespace {

constexpr std::size_t kBlockBytes = 64;
constexpr std::size_t kOffset = 16;
constexpr rma::UINT32 kLength = 8;

// A block of 64 counting bytes with a slice of bytes 16 to 23.
struct SliceRig {
    SliceRig() {
        block = factory.readBlock(kBlockBytes);
        for (std::size_t i = 0; i < kBlockBytes; ++i) {
            block->data()[i] = static_cast<std::uint8_t>(i);
        }
        block->hold(0, kBlockBytes);
        slice = factory.slice(*block.get(), kOffset, kLength);
        block.reset();  // the slice's reference keeps it
    }
    std::vector<std::uint8_t> bytes() {
        const rma::UINT8* data = slice->GetBuffer();
        return data == nullptr ? std::vector<std::uint8_t>()
                               : std::vector<std::uint8_t>(data, data + slice->GetSize());
    }

    player::PooledClassFactory factory;
    rma::RefPtr<player::ReadBlock> block;
    rma::RefPtr<player::BlockSlice> slice;
};

std::vector<std::uint8_t> counting(std::size_t from, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(from + i);
    }
    return bytes;
}

TEST(BlockSlice, ViewsItsBytesInTheBlockWithoutACopy) {
    SliceRig rig;
    EXPECT_EQ(rig.factory.blocks().inUse, 1u);
    EXPECT_TRUE(rig.slice->viewsBlock());
    EXPECT_EQ(rig.bytes(), counting(kOffset, kLength));
    // Shrinking and growing back within the slice stays in the block.
    const rma::UINT8* inBlock = rig.slice->GetBuffer();
    EXPECT_EQ(rig.slice->SetSize(3), rma::PNR_OK);
    EXPECT_EQ(rig.bytes(), counting(kOffset, 3));
    EXPECT_EQ(rig.slice->SetSize(kLength), rma::PNR_OK);
    EXPECT_EQ(rig.slice->GetBuffer(), inBlock);
    EXPECT_TRUE(rig.slice->viewsBlock());
    // The last reference gives the block back.
    rig.slice.reset();
    EXPECT_EQ(rig.factory.blocks().inUse, 0u);
    EXPECT_EQ(rig.factory.buffers().inUse, 0u);
}

// Each change that would reach past the slice: the buffer then holds its
// own bytes, the block's bytes beside the slice stay as they were, and the
// block is free again.
TEST(BlockSlice, ChangesPastTheSliceMoveItIntoStorageOfItsOwn) {
    const std::vector<std::uint8_t> written = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6,
                                               0xA7, 0xA8, 0xA9, 0xAA, 0xAB};
    struct Case {
        const char* name;
        rma::PN_RESULT (*change)(rma::IRMABuffer&, const std::vector<std::uint8_t>&);
        std::vector<std::uint8_t> expectedPrefix;  // the first bytes it must hold
        rma::UINT32 expectedSize;
    };
    const Case cases[] = {
        {"SetSize past the slice keeps the bytes held",
         [](rma::IRMABuffer& b, const std::vector<std::uint8_t>&) { return b.SetSize(kLength + 100); },
         counting(kOffset, kLength), kLength + 100},
        {"SetSize past the slice after shrinking keeps what is left",
         [](rma::IRMABuffer& b, const std::vector<std::uint8_t>&) {
             b.SetSize(2);
             return b.SetSize(kLength + 1);
         },
         counting(kOffset, 2), kLength + 1},
        {"Set with bytes of another place",
         [](rma::IRMABuffer& b, const std::vector<std::uint8_t>& bytes) {
             return b.Set(bytes.data(), static_cast<rma::UINT32>(bytes.size()));
         },
         written, static_cast<rma::UINT32>(written.size())},
        {"Set with the slice's own bytes, shifted",
         [](rma::IRMABuffer& b, const std::vector<std::uint8_t>&) { return b.Set(b.GetBuffer() + 2, 4); },
         counting(kOffset + 2, 4), 4},
        {"Set with nothing",
         [](rma::IRMABuffer& b, const std::vector<std::uint8_t>&) { return b.Set(nullptr, 0); },
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliceRig rig;
        const rma::PN_RESULT result = c.change(*rig.slice.get(), written);
        EXPECT_EQ(result, rma::PNR_OK);
        EXPECT_FALSE(rig.slice->viewsBlock());
        EXPECT_EQ(rig.factory.blocks().inUse, 0u);
        ASSERT_EQ(rig.slice->GetSize(), c.expectedSize);
        const std::vector<std::uint8_t> held = rig.bytes();
        ASSERT_GE(held.size(), c.expectedPrefix.size());
        EXPECT_EQ(std::vector<std::uint8_t>(
                      held.begin(), held.begin() + static_cast<std::ptrdiff_t>(c.expectedPrefix.size())),
                  c.expectedPrefix);
        // Writing into the buffer now touches no byte of the block.
        if (!held.empty()) {
            std::memset(rig.slice->GetBuffer(), 0xEE, held.size());
        }
        rig.block = rig.factory.readBlock(kBlockBytes);  // the same block, recycled
        EXPECT_EQ(std::vector<std::uint8_t>(rig.block->data(), rig.block->data() + kBlockBytes),
                  counting(0, kBlockBytes));
    }
}

TEST(BlockSlice, SetOfNoDataWithALengthIsRefused) {
    SliceRig rig;
    EXPECT_EQ(rig.slice->Set(nullptr, 4), rma::PNR_UNEXPECTED);
    EXPECT_TRUE(rig.slice->viewsBlock());
    EXPECT_EQ(rig.bytes(), counting(kOffset, kLength));
}

}  // namespace
}  // namespace zevr::test
