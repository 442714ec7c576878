/*
 * Copies each report's strings into an ErrorReport and hands it to the callback before returning;
 * null texts become empty ones with their flag off.
 */
#include "error_sink.h"

#include <exception>

namespace zevr::player {

rma::PN_RESULT ErrorSink::Report(rma::UINT8 severity, rma::PN_RESULT code, rma::UINT32 userCode,
                                 const char* text, const char* moreInfo) {
    // A standard exception, even one from the callback, becomes an error code here instead of
    // reaching the caller.
    try {
        ErrorReport report;
        report.severity = severity;
        report.code = code;
        report.userCode = userCode;
        report.hasText = text != nullptr;
        report.text = text != nullptr ? text : "";
        report.hasMoreInfo = moreInfo != nullptr;
        report.moreInfo = moreInfo != nullptr ? moreInfo : "";
        onReport_(report);
        return rma::PNR_OK;
    } catch (const std::exception&) {
        return rma::PNR_OUTOFMEMORY;
    }
}

}  // namespace zevr::player
