// The host's error sink: keeps every report.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/host_object.h"
#include "rma/error_messages.h"

namespace zevr::host {

class ErrorSink final : public HostObject<rma::IRMAErrorMessages, rma::IID_IRMAErrorMessages> {
public:
    static constexpr Kind kKind = Kind::ErrorSink;

    struct Report {
        rma::UINT8 severity;
        rma::PN_RESULT code;
        rma::UINT32 userCode;
        std::optional<std::string> text;      // empty for a null text
        std::optional<std::string> moreInfo;  // empty for a null address
    };

    rma::PN_RESULT RMA_STDCALL Report(rma::UINT8 severity, rma::PN_RESULT code, rma::UINT32 userCode,
                                      const char* text, const char* moreInfo) override;

    const std::vector<struct Report>& reports() const noexcept { return reports_; }
    // The texts of the reports, in order; "(null)" for a null text.
    std::vector<std::string> texts() const;

private:
    std::vector<struct Report> reports_;
};

}  // namespace zevr::host
