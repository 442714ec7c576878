// zevr-play's format response: every answer of the component goes straight
// on to its handler, under zevr-play's own reference count. A final handler
// class as `Answers` is called directly, as the player is.
#pragma once

#include "host/format_answers.h"
#include "ref_counted.h"
#include "rma/file_format.h"

namespace zevr::player {

using FormatResponseIdentity = RefCounted<rma::IRMAFormatResponse, rma::IID_IUnknown>;

template <class Answers>
class FormatResponseTo final : public host::FormatResponder<FormatResponseIdentity, Answers> {
public:
    explicit FormatResponseTo(Answers& answers) noexcept
        : host::FormatResponder<FormatResponseIdentity, Answers>(answers) {
        this->takeCreationReference();
    }
};

using FormatResponse = FormatResponseTo<host::FormatAnswers>;

}  // namespace zevr::player
