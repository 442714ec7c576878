// Identifiers private to this host. The platform's packet and property set
// interfaces have no getters, so the host asks the objects the component
// hands back for their host class through these; an object that the host's
// factory did not make refuses them.
#pragma once

#include <cstring>

#include "rma/types.h"

namespace zevr::player {

// The same identifier: all 16 bytes at once, as two 8-byte words, where
// rma::GUID's own == goes field by field and byte by byte.
inline bool sameId(const rma::GUID& a, const rma::GUID& b) noexcept {
    return std::memcmp(&a, &b, sizeof(rma::GUID)) == 0;
}

inline constexpr rma::GUID kHostPacketId = {
    0x7a657672, 0x706c, 0x6179, {0x70, 0x61, 0x63, 0x6b, 0x65, 0x74, 0x00, 0x01}};
inline constexpr rma::GUID kHostValuesId = {
    0x7a657672, 0x706c, 0x6179, {0x76, 0x61, 0x6c, 0x75, 0x65, 0x73, 0x00, 0x01}};

}  // namespace zevr::player
