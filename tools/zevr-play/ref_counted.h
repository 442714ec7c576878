// The reference count shared by the player's host objects. The host owns
// their storage, so the count coming down to 0 hands the object back to its
// owner (a pool, or nobody) instead of deleting it; a Release past 0 is
// counted rather than obeyed.
#pragma once

#include <cstddef>

#include "host_ids.h"
#include "rma/guids.h"
#include "rma/unknown.h"

namespace zevr::player {

template <class Interface, const rma::GUID& InterfaceId>
class RefCounted : public Interface {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted() = default;

    rma::PN_RESULT RMA_STDCALL QueryInterface(const rma::GUID& iid, void** object) override {
        if (object == nullptr) {
            return rma::PNR_NOINTERFACE;
        }
        if (sameId(iid, InterfaceId) || sameId(iid, rma::IID_IUnknown)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return rma::PNR_OK;
        }
        *object = nullptr;
        return rma::PNR_NOINTERFACE;
    }

    rma::UINT32 RMA_STDCALL AddRef() override { return ++count_; }

    // Nothing is needed after lastReleased, so nothing is saved around it.
    rma::UINT32 RMA_STDCALL Release() override {
        if (dropReference()) {
            lastReleased();
            return 0;
        }
        return count_;
    }

    rma::UINT32 references() const noexcept { return count_; }
    std::size_t overReleases() const noexcept { return overReleases_; }

    // The creator's reference, taken when the object is handed out.
    void takeCreationReference() noexcept { count_ = 1; }

protected:
    // The last reference is gone: give back what the object holds.
    virtual void lastReleased() noexcept {}

    // Release's count without lastReleased, for an object that settles its
    // last reference itself, without a virtual call: true when the last
    // reference went.
    bool dropReference() noexcept {
        if (count_ == 0) {
            ++overReleases_;
            return false;
        }
        return --count_ == 0;
    }
    void addReference() noexcept { ++count_; }

private:
    rma::UINT32 count_ = 0;
    std::size_t overReleases_ = 0;
};

}  // namespace zevr::player
