/*
 * Records the properties set on it in one growing list and answers queries from that list. Setting
 * a name again appends rather than replaces, so lookups walk backwards to meet the latest entry
 * first. A buffer-backed property keeps both a counted reference, which GetPropertyBuffer hands
 * out, and a copy of the bytes made at set time, which the inspection methods read. Dropping the
 * references leaves the entries in place, so names, values and copied bytes can still be checked
 * afterwards.
 */
#include "host/values.h"

#include <algorithm>
#include <exception>

#include "host/packet.h"

namespace zevr::host {

const char* propertyKindName(Values::PropertyKind kind) noexcept {
    switch (kind) {
        case Values::PropertyKind::ULONG32: return "ULONG32";
        case Values::PropertyKind::Buffer: return "Buffer";
        case Values::PropertyKind::CString: return "CString";
    }
    return "?";
}

rma::PN_RESULT Values::SetPropertyULONG32(const char* name, rma::UINT32 value) {
    if (!alive() || name == nullptr) {
        return rma::PNR_UNEXPECTED;
    }
    // Recording allocates; a failure there is turned into a status instead of an exception
    // reaching the caller.
    try {
        Property property{name, PropertyKind::ULONG32, value, {}, nullptr, {}};
        properties_.push_back(std::move(property));
    } catch (const std::exception&) {
        return rma::PNR_OUTOFMEMORY;
    }
    return rma::PNR_OK;
}

rma::PN_RESULT Values::SetPropertyBuffer(const char* name, rma::IRMABuffer* buffer) {
    return store(name, PropertyKind::Buffer, buffer);
}

rma::PN_RESULT Values::SetPropertyCString(const char* name, rma::IRMABuffer* text) {
    return store(name, PropertyKind::CString, text);
}

rma::PN_RESULT Values::store(const char* name, PropertyKind kind, rma::IRMABuffer* buffer) noexcept {
    if (!alive() || name == nullptr || buffer == nullptr) {
        return rma::PNR_UNEXPECTED;
    }
    try {
        // The counted reference stays empty for now. The bytes are copied here, so later writes to
        // the buffer do not alter what bufferBytes and cstring return.
        Property property{name, kind, 0, {}, buffer, copyBytes(buffer)};
        properties_.push_back(std::move(property));
    } catch (const std::exception&) {
        return rma::PNR_OUTOFMEMORY;
    }
    // The reference is taken only once the property is safely recorded.
    properties_.back().buffer = rma::RefPtr<rma::IRMABuffer>::retain(buffer);
    return rma::PNR_OK;
}

rma::PN_RESULT Values::GetPropertyBuffer(const char* name, rma::IRMABuffer*& buffer) {
    ++getCalls_;
    // Cleared first, so that each failure below leaves the caller with null and not a stale
    // pointer.
    buffer = nullptr;
    if (!alive() || name == nullptr) {
        return rma::PNR_UNEXPECTED;
    }
    std::string_view wanted(name);
    if (std::find(failingGets_.begin(), failingGets_.end(), wanted) != failingGets_.end()) {
        return rma::PNR_UNEXPECTED;
    }
    for (auto it = properties_.rbegin(); it != properties_.rend(); ++it) {
        // Entries of another kind, or whose reference was dropped, are passed over. After a Buffer
        // and then a ULONG32 of the same name, this still finds the buffer, while bufferBytes
        // gives nothing because find stops at the ULONG32.
        if (it->name == wanted && it->kind == PropertyKind::Buffer && it->buffer) {
            buffer = it->buffer.get();
            buffer->AddRef();
            return rma::PNR_OK;
        }
    }
    return rma::PNR_UNEXPECTED;
}

void Values::dropReferences() noexcept {
    for (auto& property : properties_) {
        property.buffer.reset();
    }
}

std::vector<std::string> Values::names() const {
    std::vector<std::string> result;
    result.reserve(properties_.size());
    for (const auto& property : properties_) {
        result.push_back(property.name);
    }
    return result;
}

// The result points into properties_, so it must not be kept across a later Set call, which may
// move the entries.
const Values::Property* Values::find(std::string_view name) const noexcept {
    for (auto it = properties_.rbegin(); it != properties_.rend(); ++it) {
        if (it->name == name) {
            return &*it;
        }
    }
    return nullptr;
}

std::optional<rma::UINT32> Values::ulong32(std::string_view name) const {
    const Property* property = find(name);
    if (property == nullptr || property->kind != PropertyKind::ULONG32) {
        return std::nullopt;
    }
    return property->value;
}

std::optional<std::vector<rma::UINT8>> Values::bufferBytes(std::string_view name) const {
    const Property* property = find(name);
    if (property == nullptr || property->kind != PropertyKind::Buffer) {
        return std::nullopt;
    }
    return property->bytes;
}

std::optional<std::string> Values::cstring(std::string_view name) const {
    const Property* property = find(name);
    if (property == nullptr || property->kind != PropertyKind::CString) {
        return std::nullopt;
    }
    const auto& bytes = property->bytes;
    std::size_t length = bytes.size();
    // At most one trailing zero is cut: the bytes 'a', 0, 0 give a string of length 2, and text
    // without a terminator comes back whole.
    if (length > 0 && bytes[length - 1] == 0) {
        --length;
    }
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

bool Values::cstringTerminated(std::string_view name) const {
    const Property* property = find(name);
    return property != nullptr && property->kind == PropertyKind::CString && !property->bytes.empty() &&
           property->bytes.back() == 0;
}

}  // namespace zevr::host
