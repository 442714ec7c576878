/*
 * Makes host objects by class id and lets a test arrange failures. CreateInstance() numbers each
 * call overall and within its kind, puts both numbers to shouldFail(), and only then has the
 * ledger make the object. madeCount() and made() read the log of calls, so they no longer see what
 * clearCalls() dropped, while the numbering runs on.
 */
#include "host/class_factory.h"

#include <exception>
#include <string>

#include "host/buffer.h"
#include "host/packet.h"
#include "host/values.h"

namespace zevr::host {

namespace {

std::optional<Kind> kindOfClass(const rma::GUID& classId) noexcept {
    if (classId == rma::CLSID_IRMABuffer) {
        return Kind::Buffer;
    }
    if (classId == rma::CLSID_IRMAPacket) {
        return Kind::Packet;
    }
    if (classId == rma::CLSID_IRMAValues) {
        return Kind::Values;
    }
    return std::nullopt;
}

}  // namespace

rma::PN_RESULT ClassFactory::CreateInstance(const rma::GUID& classId, void** object) {
    if (object == nullptr) {
        return rma::PNR_UNEXPECTED;
    }
    *object = nullptr;
    if (!alive()) {
        return rma::PNR_UNEXPECTED;
    }
    try {
        std::optional<Kind> kind = kindOfClass(classId);
        // Unknown class ids use up a number too, but a null pointer or a released factory has
        // returned before this and does not.
        unsigned call = ++callSerial_;
        if (!kind) {
            calls_.push_back({std::nullopt, false, nullptr});
            return rma::PNR_NOINTERFACE;
        }
        // The serial also advances for a call that is made to fail: if the first buffer call
        // fails, the next buffer is labelled with 2.
        unsigned& serial = serial_[*kind == Kind::Buffer ? 0 : *kind == Kind::Packet ? 1 : 2];
        ++serial;
        if (shouldFail(call, *kind, serial)) {
            calls_.push_back({kind, false, nullptr});
            return rma::PNR_OUTOFMEMORY;
        }
        // Room for the log entry before the object exists, so that logging it
        // cannot fail after it was made; grown geometrically.
        if (calls_.size() == calls_.capacity()) {
            // An empty log gets room for 16 entries, a full one of 16 room for 48.
            calls_.reserve(calls_.size() * 2 + 16);
        }
        std::string label = std::string(kindName(*kind)) + " " + std::to_string(serial);
        Tracked* made = nullptr;
        switch (*kind) {
            case Kind::Buffer: {
                // The object is cast to its interface before it becomes a void pointer, because
                // the caller reads it back as that interface, whose address may differ.
                auto* buffer = objects_.make<Buffer>(Origin::Factory, std::move(label));
                *object = static_cast<rma::IRMABuffer*>(buffer);
                made = buffer;
                break;
            }
            case Kind::Packet: {
                auto* packet = objects_.make<Packet>(Origin::Factory, std::move(label));
                *object = static_cast<rma::IRMAPacket*>(packet);
                made = packet;
                break;
            }
            // Only Values can arrive here, as kindOfClass() gives no other kind.
            default: {
                auto* values = objects_.make<Values>(Origin::Factory, std::move(label));
                *object = static_cast<rma::IRMAValues*>(values);
                made = values;
                break;
            }
        }
        calls_.push_back({kind, true, made});
        return rma::PNR_OK;
    } catch (const std::exception&) {
        *object = nullptr;
        return rma::PNR_OUTOFMEMORY;
    }
}

// The three sets work independently, and a match in one is enough.
bool ClassFactory::shouldFail(unsigned call, Kind kind, unsigned kindCall) const {
    return failingCalls_.contains(call) || failingKinds_.contains(kind) ||
           failingKindCalls_.contains({kind, kindCall});
}

// The call numbers are not reset, so a later failCall() still counts from the factory's first
// call.
void ClassFactory::clearFaults() {
    failingCalls_.clear();
    failingKinds_.clear();
    failingKindCalls_.clear();
}

unsigned ClassFactory::madeCount(Kind kind) const noexcept {
    unsigned count = 0;
    for (const auto& call : calls_) {
        if (call.succeeded && call.kind == kind) {
            ++count;
        }
    }
    return count;
}

std::vector<Tracked*> ClassFactory::made(Kind kind) const {
    std::vector<Tracked*> result;
    for (const auto& call : calls_) {
        if (call.succeeded && call.kind == kind) {
            result.push_back(call.object);
        }
    }
    return result;
}

}  // namespace zevr::host
