// The host's file object over a recording held in memory, for benchmarks:
// each Read copies the bytes asked for into a buffer recycled by the pooled
// class factory and completes inside the call, as a file object over the
// page cache would, without the system call.
#pragma once

#include <cstdint>
#include <span>

#include "pooled_class_factory.h"
#include "ref_counted.h"
#include "rma/file_object.h"
#include "rma/ref_ptr.h"

namespace zevr::bench {

class MemoryFileObject final : public player::RefCounted<rma::IRMAFileObject, rma::IID_IUnknown> {
public:
    // Neither is owned; both must outlive the file object's users.
    MemoryFileObject(std::span<const std::uint8_t> bytes, player::PooledClassFactory& buffers)
        : bytes_(bytes), buffers_(buffers) {
        takeCreationReference();
    }

    rma::PN_RESULT RMA_STDCALL Init(rma::UINT32 flags, rma::IRMAFileResponse* response) override;
    rma::PN_RESULT RMA_STDCALL Close() override;
    rma::PN_RESULT RMA_STDCALL Read(rma::UINT32 count) override;
    rma::PN_RESULT RMA_STDCALL Seek(rma::UINT32 offset, rma::BOOL relative) override;

    std::uint64_t reads() const noexcept { return reads_; }
    std::uint64_t seeks() const noexcept { return seeks_; }

private:
    std::span<const std::uint8_t> bytes_;
    player::PooledClassFactory& buffers_;
    rma::RefPtr<rma::IRMAFileResponse> response_;
    std::size_t position_ = 0;
    std::uint64_t reads_ = 0;
    std::uint64_t seeks_ = 0;
};

}  // namespace zevr::bench
