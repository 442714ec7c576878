// The host's property set. It keeps every property in the order it was set,
// so that a test can check both the values and their order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_object.h"
#include "rma/ref_ptr.h"
#include "rma/values.h"

namespace zevr::host {

class Values final : public HostObject<rma::IRMAValues, rma::IID_IRMAValues> {
public:
    static constexpr Kind kKind = Kind::Values;

    enum class PropertyKind { ULONG32, Buffer, CString };

    struct Property {
        std::string name;
        PropertyKind kind;
        rma::UINT32 value = 0;                    // ULONG32
        rma::RefPtr<rma::IRMABuffer> buffer;      // Buffer, CString; given back when the set is released
        rma::IRMABuffer* storedBuffer = nullptr;  // identity only, for comparing with what was passed
        std::vector<rma::UINT8> bytes;            // the buffer's bytes when it was set
    };

    rma::PN_RESULT RMA_STDCALL SetPropertyULONG32(const char* name, rma::UINT32 value) override;
    rma::PN_RESULT RMA_STDCALL SetPropertyBuffer(const char* name, rma::IRMABuffer* buffer) override;
    // The latest buffer property of that name, with a reference for the
    // caller; null and PNR_UNEXPECTED when there is none.
    rma::PN_RESULT RMA_STDCALL GetPropertyBuffer(const char* name, rma::IRMABuffer*& buffer) override;
    rma::PN_RESULT RMA_STDCALL SetPropertyCString(const char* name, rma::IRMABuffer* text) override;

    // Every Set call that was accepted, in order; a name set twice appears twice.
    const std::vector<Property>& properties() const noexcept { return properties_; }
    std::vector<std::string> names() const;
    // The latest property of that name.
    const Property* find(std::string_view name) const noexcept;
    std::optional<rma::UINT32> ulong32(std::string_view name) const;
    // The bytes of a Buffer property, as they were when it was set.
    std::optional<std::vector<rma::UINT8>> bufferBytes(std::string_view name) const;
    // A CString property's text without its terminating zero byte.
    std::optional<std::string> cstring(std::string_view name) const;
    // Whether the CString's last byte was the terminating zero.
    bool cstringTerminated(std::string_view name) const;
    unsigned getPropertyBufferCalls() const noexcept { return getCalls_; }

    // Makes GetPropertyBuffer for this name fail as if absent.
    void failGetPropertyBuffer(std::string name) { failingGets_.push_back(std::move(name)); }

private:
    rma::PN_RESULT store(const char* name, PropertyKind kind, rma::IRMABuffer* buffer) noexcept;
    void dropReferences() noexcept override;

    std::vector<Property> properties_;
    std::vector<std::string> failingGets_;
    unsigned getCalls_ = 0;
};

const char* propertyKindName(Values::PropertyKind kind) noexcept;

}  // namespace zevr::host
