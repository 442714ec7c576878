// Result codes as people and scripts read them.
#pragma once

#include <string>

#include "rma/result.h"

namespace zevr::player {

// The code's name ("PNR_OK"), or "0x" and eight hex digits for any other.
std::string resultText(rma::PN_RESULT code);

}  // namespace zevr::player
