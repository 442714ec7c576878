#include "pooled_values.h"

#include <exception>

#include "host_ids.h"

namespace zevr::player {

rma::PN_RESULT PooledValues::QueryInterface(const rma::GUID& iid, void** object) {
    if (object != nullptr && sameId(iid, kHostValuesId)) {
        *object = this;
        AddRef();
        return rma::PNR_OK;
    }
    return RefCounted::QueryInterface(iid, object);
}

rma::PN_RESULT PooledValues::store(const char* name, Kind kind, rma::UINT32 value,
                                   rma::IRMABuffer* buffer) noexcept {
    if (name == nullptr) {
        return rma::PNR_UNEXPECTED;
    }
    try {
        Property property;
        property.name = name;
        property.kind = kind;
        property.value = value;
        property.buffer = rma::RefPtr<rma::IRMABuffer>::retain(buffer);
        properties_.push_back(std::move(property));
        return rma::PNR_OK;
    } catch (const std::exception&) {
        return rma::PNR_OUTOFMEMORY;
    }
}

rma::PN_RESULT PooledValues::SetPropertyULONG32(const char* name, rma::UINT32 value) {
    return store(name, Kind::ULONG32, value, nullptr);
}

rma::PN_RESULT PooledValues::SetPropertyBuffer(const char* name, rma::IRMABuffer* buffer) {
    if (buffer == nullptr) {
        return rma::PNR_UNEXPECTED;
    }
    return store(name, Kind::Buffer, 0, buffer);
}

rma::PN_RESULT PooledValues::SetPropertyCString(const char* name, rma::IRMABuffer* text) {
    if (text == nullptr) {
        return rma::PNR_UNEXPECTED;
    }
    return store(name, Kind::CString, 0, text);
}

rma::PN_RESULT PooledValues::GetPropertyBuffer(const char* name, rma::IRMABuffer*& buffer) {
    buffer = nullptr;
    if (name == nullptr) {
        return rma::PNR_UNEXPECTED;
    }
    const std::string_view wanted(name);
    for (auto it = properties_.rbegin(); it != properties_.rend(); ++it) {
        if (it->kind != Kind::ULONG32 && it->name == wanted) {
            buffer = it->buffer.get();
            buffer->AddRef();
            return rma::PNR_OK;
        }
    }
    return rma::PNR_UNEXPECTED;
}

PooledValues* PooledValues::fromInterface(rma::IRMAValues* values) noexcept {
    if (values == nullptr) {
        return nullptr;
    }
    void* found = nullptr;
    if (values->QueryInterface(kHostValuesId, &found) != rma::PNR_OK || found == nullptr) {
        return nullptr;
    }
    auto* own = static_cast<PooledValues*>(found);
    own->Release();  // the caller's reference on `values` keeps it alive
    return own;
}

void PooledValues::lastReleased() noexcept {
    // Taken out first: giving a buffer back must not meet a half-cleared list.
    std::vector<Property> dropped;
    dropped.swap(properties_);
    dropped.clear();
    pool_.recycle(this);
}

std::string cstringText(rma::IRMABuffer* buffer) {
    if (buffer == nullptr || buffer->GetBuffer() == nullptr) {
        return {};
    }
    const auto* bytes = buffer->GetBuffer();
    const rma::UINT32 size = buffer->GetSize();
    rma::UINT32 length = 0;
    while (length < size && bytes[length] != 0) {
        ++length;
    }
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

}  // namespace zevr::player
