// The host's property set, recycled through a pool. It keeps the properties
// in the order they were set, so that the player can show a header as the
// component built it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "object_pool.h"
#include "ref_counted.h"
#include "rma/ref_ptr.h"
#include "rma/values.h"

namespace zevr::player {

class PooledValues final : public RefCounted<rma::IRMAValues, rma::IID_IRMAValues> {
public:
    enum class Kind { ULONG32, Buffer, CString };

    struct Property {
        std::string name;
        Kind kind = Kind::ULONG32;
        rma::UINT32 value = 0;                // ULONG32
        rma::RefPtr<rma::IRMABuffer> buffer;  // Buffer and CString
    };

    explicit PooledValues(ObjectPool<PooledValues>& pool) : pool_(pool) {}

    // Also answers kHostValuesId with the set itself.
    rma::PN_RESULT RMA_STDCALL QueryInterface(const rma::GUID& iid, void** object) override;
    rma::PN_RESULT RMA_STDCALL SetPropertyULONG32(const char* name, rma::UINT32 value) override;
    rma::PN_RESULT RMA_STDCALL SetPropertyBuffer(const char* name, rma::IRMABuffer* buffer) override;
    // The latest Buffer or CString property of that name, with a reference
    // for the caller; nullptr and PNR_UNEXPECTED when there is none.
    rma::PN_RESULT RMA_STDCALL GetPropertyBuffer(const char* name, rma::IRMABuffer*& buffer) override;
    rma::PN_RESULT RMA_STDCALL SetPropertyCString(const char* name, rma::IRMABuffer* text) override;

    // The set behind an interface pointer, or nullptr when this host did not
    // make it. Takes no reference.
    static PooledValues* fromInterface(rma::IRMAValues* values) noexcept;

    // Every accepted Set, in order; a name set twice appears twice.
    const std::vector<Property>& properties() const noexcept { return properties_; }

private:
    rma::PN_RESULT store(const char* name, Kind kind, rma::UINT32 value, rma::IRMABuffer* buffer) noexcept;
    void lastReleased() noexcept override;

    ObjectPool<PooledValues>& pool_;
    std::vector<Property> properties_;
};

// A CString property's text: its bytes up to the first zero byte.
std::string cstringText(rma::IRMABuffer* buffer);

}  // namespace zevr::player
