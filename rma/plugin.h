/*
 * Interface through which a host describes and starts a plugin: GetPluginInfo answers through its
 * reference parameters, and InitPlugin receives the host's context.
 */
#pragma once

#include "rma/unknown.h"

namespace rma {

class IRMAPlugin : public IUnknown {
public:
    virtual PN_RESULT RMA_STDCALL GetPluginInfo(BOOL& loadMultiple, const char*& description,
                                                const char*& copyright, const char*& moreInfo,
                                                UINT32& version) = 0;
    virtual PN_RESULT RMA_STDCALL InitPlugin(IUnknown* context) = 0;
};

}  // namespace rma
