// The host's file object over a real file. Each Read makes one read from the
// file straight into the buffer it delivers, a buffer sized by what the file
// still holds past the position, so a read past the end delivers the bytes
// that are there and never takes more memory than the file has.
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

class RealFileObject final : public RefCounted<rma::IRMAFileObject, rma::IID_IUnknown> {
public:
    enum class Delivery { Deferred, Immediate };

    // None is owned; all must outlive the file object's users.
    RealFileObject(NativeFile& file, PooledClassFactory& buffers, EventLoop& loop, Delivery delivery)
        : file_(file), buffers_(buffers), loop_(loop), delivery_(delivery) {
        takeCreationReference();
    }

    rma::PN_RESULT RMA_STDCALL Init(rma::UINT32 flags, rma::IRMAFileResponse* response) override;
    rma::PN_RESULT RMA_STDCALL Close() override;
    rma::PN_RESULT RMA_STDCALL Read(rma::UINT32 count) override;
    rma::PN_RESULT RMA_STDCALL Seek(rma::UINT32 offset, rma::BOOL relative) override;

    void setDelivery(Delivery delivery) noexcept { delivery_ = delivery; }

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

    void complete(Completion completion);
    void deliver(Completion completion) noexcept;
    static void deliverQueued(void* self) noexcept;

    NativeFile& file_;
    PooledClassFactory& buffers_;
    EventLoop& loop_;
    Delivery delivery_;
    rma::RefPtr<rma::IRMAFileResponse> response_;
    RingQueue<Completion> queue_;
    std::uint64_t position_ = 0;
    std::size_t operations_ = 0;
    unsigned depth_ = 0;
};

}  // namespace zevr::player
