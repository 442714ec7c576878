/*
 * Copies each report made while the sink is alive, and turns a failure to store one into a result
 * code.
 */
#include "host/error_sink.h"

#include <exception>

namespace zevr::host {

rma::PN_RESULT ErrorSink::Report(rma::UINT8 severity, rma::PN_RESULT code, rma::UINT32 userCode,
                                 const char* text, const char* moreInfo) {
    if (!alive()) {
        return rma::PNR_UNEXPECTED;
    }
    try {
        // The `struct` keyword is needed: inside the class, the method Report hides the type of
        // that name.
        struct Report report {
            severity, code, userCode, std::nullopt, std::nullopt
        };
        // A std::string cannot be built from null, and an empty text must stay distinct from none.
        if (text != nullptr) {
            report.text = text;
        }
        if (moreInfo != nullptr) {
            report.moreInfo = moreInfo;
        }
        reports_.push_back(std::move(report));
    } catch (const std::exception&) {
        return rma::PNR_OUTOFMEMORY;
    }
    return rma::PNR_OK;
}

std::vector<std::string> ErrorSink::texts() const {
    std::vector<std::string> result;
    for (const auto& report : reports_) {
        result.push_back(report.text.value_or("(null)"));
    }
    return result;
}

}  // namespace zevr::host
