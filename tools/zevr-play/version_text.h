// The plug-in version as people read it. RealSystem packs a version into
// 32 bits as 4, 8, 8 and 12 bits: 0x10000000 is "1.0.0.0".
#pragma once

#include <string>

#include "rma/types.h"

namespace zevr::player {

std::string versionText(rma::UINT32 version);

}  // namespace zevr::player
