// zevr-play's format response: every answer of the component goes straight
// on to the player, under zevr-play's own reference count.
#pragma once

#include "host/format_answers.h"
#include "ref_counted.h"
#include "rma/file_format.h"

namespace zevr::player {

class FormatResponse final
    : public host::FormatResponder<RefCounted<rma::IRMAFormatResponse, rma::IID_IUnknown>> {
public:
    explicit FormatResponse(host::FormatAnswers& answers) noexcept : FormatResponder(answers) {
        takeCreationReference();
    }
};

}  // namespace zevr::player
