#include "version_text.h"

namespace zevr::player {

std::string versionText(rma::UINT32 version) {
    return std::to_string(version >> 28) + "." + std::to_string((version >> 20) & 0xFFu) + "." +
           std::to_string((version >> 12) & 0xFFu) + "." + std::to_string(version & 0xFFFu);
}

}  // namespace zevr::player
