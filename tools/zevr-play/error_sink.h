// The host's error sink: passes every report of the component on to the
// player as it comes.
#pragma once

#include <functional>
#include <string>

#include "ref_counted.h"
#include "rma/error_messages.h"

namespace zevr::player {

struct ErrorReport {
    rma::UINT8 severity = 0;
    rma::PN_RESULT code = rma::PNR_OK;
    rma::UINT32 userCode = 0;
    bool hasText = false;
    std::string text;
    bool hasMoreInfo = false;
    std::string moreInfo;
};

class ErrorSink final : public RefCounted<rma::IRMAErrorMessages, rma::IID_IRMAErrorMessages> {
public:
    explicit ErrorSink(std::function<void(const ErrorReport&)> onReport) : onReport_(std::move(onReport)) {
        takeCreationReference();
    }

    rma::PN_RESULT RMA_STDCALL Report(rma::UINT8 severity, rma::PN_RESULT code, rma::UINT32 userCode,
                                      const char* text, const char* moreInfo) override;

private:
    std::function<void(const ErrorReport&)> onReport_;
};

}  // namespace zevr::player
