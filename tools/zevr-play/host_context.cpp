/*
 * Answers interface requests with the factory or the sink, adding a reference to each before
 * handing it out, and leaves other identifiers to the base class. A null result pointer gets
 * PNR_NOINTERFACE.
 */
#include "host_context.h"

#include "host_ids.h"

namespace zevr::player {

rma::PN_RESULT HostContext::QueryInterface(const rma::GUID& iid, void** object) {
    if (object == nullptr) {
        return rma::PNR_NOINTERFACE;
    }
    if (sameId(iid, rma::IID_IRMACommonClassFactory)) {
        factory_.AddRef();
        *object = &factory_;
        return rma::PNR_OK;
    }
    if (sameId(iid, rma::IID_IRMAErrorMessages)) {
        sink_.AddRef();
        *object = &sink_;
        return rma::PNR_OK;
    }
    return RefCounted::QueryInterface(iid, object);
}

}  // namespace zevr::player
