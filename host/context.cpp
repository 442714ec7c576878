/*
 * Answers interface queries for its own identity and for the two objects it holds, and lets go of
 * both when its references are dropped.
 */
#include "host/context.h"

#include <exception>

namespace zevr::host {

rma::PN_RESULT Context::QueryInterface(const rma::GUID& iid, void** object) {
    if (object == nullptr) {
        return rma::PNR_UNEXPECTED;
    }
    *object = nullptr;
    // Tested after *object is nulled, so a refused late call still leaves the caller a null
    // pointer.
    if (!alive()) {
        return rma::PNR_UNEXPECTED;
    }
    try {
        queries_.push_back(iid);
    } catch (const std::exception&) {
        // The log is for tests; the answer does not depend on it.
    }
    rma::IUnknown* answer = nullptr;
    if (iid == rma::IID_IUnknown) {
        answer = this;
    } else if (iid == rma::IID_IRMACommonClassFactory && factory_) {
        *object = factory_.get();
        answer = factory_.get();
    } else if (iid == rma::IID_IRMAErrorMessages && sink_) {
        *object = sink_.get();
        answer = sink_.get();
    }
    if (answer == nullptr) {
        return rma::PNR_NOINTERFACE;
    }
    if (answer == this) {
        *object = static_cast<rma::IUnknown*>(this);
    }
    // Taken only once an answer is chosen: a refusal changes no count and leaves *object null.
    answer->AddRef();
    return rma::PNR_OK;
}

void Context::dropReferences() noexcept {
    factory_.reset();
    sink_.reset();
}

}  // namespace zevr::host
