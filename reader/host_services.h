// The host objects that the reader and packet delivery call: the class
// factory that makes every property set, buffer and packet, the file
// object, the format response that takes every answer, and the error sink.
// Each is empty or holds one reference of the component's; the component
// takes them in InitPlugin and InitFileFormat, and Close gives them back.
#pragma once

#include "rma/class_factory.h"
#include "rma/error_messages.h"
#include "rma/file_format.h"
#include "rma/file_object.h"
#include "rma/ref_ptr.h"

namespace zevr {

struct HostServices {
    rma::RefPtr<rma::IRMACommonClassFactory> classFactory;
    rma::RefPtr<rma::IRMAFileObject> fileObject;
    rma::RefPtr<rma::IRMAFormatResponse> formatResponse;
    // May stay empty: every step around a report runs without it.
    rma::RefPtr<rma::IRMAErrorMessages> errorMessages;

    // The services a step calls; a step whose services are gone is refused.
    enum Needs : rma::UINT8 { kResponse = 1, kFile = 2, kFactory = 4, kAll = kResponse | kFile | kFactory };

    bool held(rma::UINT8 needs) const noexcept {
        return ((needs & kResponse) == 0 || formatResponse) && ((needs & kFile) == 0 || fileObject) &&
               ((needs & kFactory) == 0 || classFactory);
    }

    // One report about the recording's content, when the host offered a sink.
    void ReportError(rma::PN_RESULT code, const char* text) const {
        constexpr rma::UINT8 kSeverity = 3;
        if (errorMessages) {
            errorMessages->Report(kSeverity, code, 0, text, nullptr);
        }
    }
};

}  // namespace zevr
