// The host's file object over a real file. A Read delivers the bytes the
// file still holds past the position, up to the count asked for, so a read
// past the end delivers the bytes that are there and never takes more
// memory than the file has. Two ways of reading:
//
// - Ahead (the default): the file is read in blocks of kReadAheadBlock bytes,
//   one system call each, and a Read that one block holds is delivered as a
//   buffer viewing its slice of the block, which stays alive as long as any
//   such buffer does; the view handed out last, once nobody else holds it,
//   serves the next such Read. A Read that runs past the block's end starts
//   the next block where it starts (or, when it is a block or more, is read
//   straight into a buffer of its own), so no byte is copied from buffer to
//   buffer; the block's bytes past the position are read again from the
//   file. Every seek starts afresh. Nothing is mapped: a file cut short
//   while it plays ends with a failed or short read, as with the other way.
// - PerRequest: each Read makes one read from the file straight into the
//   buffer it delivers.
//
// Both deliver the same bytes with the same completions.
//
// Completions are delivered from the event loop, never inside the call that
// started them (Delivery::Deferred), or inside the call (Immediate). Even
// then a completion that would nest deeper than a few levels, because the
// component starts the next operation inside a completion, goes through the
// loop, so the stack stays bounded.
//
// It holds a reference on the response passed to Init until Close or
// shutdown; after that nothing more reaches the response.
#pragma once

#include <cstddef>
#include <cstdint>

#include "event_loop.h"
#include "native_file.h"
#include "pooled_class_factory.h"
#include "ref_counted.h"
#include "ring_queue.h"
#include "rma/file_object.h"
#include "rma/ref_ptr.h"

namespace zevr::player {

// The status of a read that found no byte to deliver, or that the system
// refused: the platform's general failure code.
inline constexpr rma::PN_RESULT kReadFailed = 0x80004005u;

// Large enough that a block's system call costs little beside its bytes,
// small enough that the two blocks alive while one is read stay within a
// core's second-level cache beside the fragments, and that a frame of a
// few hundred KB, read straight into a buffer of its own, is reread into
// the same warm buffer.
inline constexpr std::size_t kReadAheadBlock = 256 * 1024;

class RealFileObject final : public RefCounted<rma::IRMAFileObject, rma::IID_IUnknown> {
public:
    enum class Delivery { Deferred, Immediate };
    enum class Reading { Ahead, PerRequest };

    // None is owned; all must outlive the file object's users.
    RealFileObject(NativeFile& file, PooledClassFactory& buffers, EventLoop& loop, Delivery delivery,
                   Reading reading = Reading::Ahead)
        : file_(file), buffers_(buffers), loop_(loop), delivery_(delivery), reading_(reading) {
        takeCreationReference();
    }

    rma::PN_RESULT RMA_STDCALL Init(rma::UINT32 flags, rma::IRMAFileResponse* response) override;
    rma::PN_RESULT RMA_STDCALL Close() override;
    rma::PN_RESULT RMA_STDCALL Read(rma::UINT32 count) override;
    rma::PN_RESULT RMA_STDCALL Seek(rma::UINT32 offset, rma::BOOL relative) override;

    void setDelivery(Delivery delivery) noexcept { delivery_ = delivery; }
    void setReading(Reading reading) noexcept;

    // Forgets the response and every completion not yet delivered.
    void shutdown() noexcept;

    // Init, Read and Seek calls so far.
    std::size_t operations() const noexcept { return operations_; }
    std::uint64_t position() const noexcept { return position_; }

private:
    enum class Op { Init, Read, Seek };

    struct Completion {
        Op op = Op::Init;
        rma::PN_RESULT status = rma::PNR_OK;
        rma::RefPtr<rma::IRMABuffer> buffer;
    };

    // The completion of a Read of `wanted` bytes at the position, at most
    // what the file held when it was opened.
    Completion readOnce(rma::UINT32 wanted);
    Completion readAhead(rma::UINT32 wanted);
    // A read ahead that the block being read from does not hold whole, of
    // which it holds `have` bytes.
    [[gnu::noinline]] Completion readAcross(rma::UINT32 wanted, std::size_t have);
    Completion readAfresh(rma::UINT32 wanted);
    // The next `length` bytes, which the block holds, as a view of it.
    Completion slice(rma::UINT32 length);
    // A view from the pool as view_, for slice(); false when the memory
    // cannot be had.
    [[gnu::noinline]] bool takeView() noexcept;
    // Reads the block that starts at the position: PNR_OK, or the failure.
    rma::PN_RESULT loadBlock();
    // Gives the block up with the file's own position back at the position:
    // PNR_OK, or the failure.
    rma::PN_RESULT leaveBlock();
    void dropBlock() noexcept {
        view_.reset();
        block_.reset();
    }
    static Completion failed(rma::PN_RESULT status) { return {Op::Read, status, {}}; }
    static Completion delivered(rma::IRMABuffer* buffer) {
        return {Op::Read, rma::PNR_OK, rma::RefPtr<rma::IRMABuffer>::adopt(buffer)};
    }

    void complete(Completion&& completion);
    void deliver(const Completion& completion) noexcept;
    static void deliverQueued(void* self) noexcept;

    NativeFile& file_;
    PooledClassFactory& buffers_;
    EventLoop& loop_;
    Delivery delivery_;
    Reading reading_;
    // The block being read from, when reading ahead; the file's own position
    // is then its end, and otherwise position_.
    rma::RefPtr<ReadBlock> block_;
    // The view handed out by the last read from a block, kept so that the
    // next such read, once nobody else holds it, reuses it in place of a
    // pooled one.
    rma::RefPtr<BlockSlice> view_;
    rma::RefPtr<rma::IRMAFileResponse> response_;
    RingQueue<Completion> queue_;
    std::uint64_t position_ = 0;
    // The file's own position is to be set to position_ before it is read.
    bool repositionDue_ = false;
    std::size_t operations_ = 0;
    unsigned depth_ = 0;
};

}  // namespace zevr::player
