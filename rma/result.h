// Result codes carried by every operation, completion and answer.
#pragma once

#include "rma/types.h"

namespace rma {

using PN_RESULT = UINT32;

inline constexpr PN_RESULT PNR_OK = 0x00000000u;
inline constexpr PN_RESULT PNR_NOTIMPL = 0x80004001u;
inline constexpr PN_RESULT PNR_NOINTERFACE = 0x80004002u;
inline constexpr PN_RESULT PNR_OUTOFMEMORY = 0x8007000Eu;
inline constexpr PN_RESULT PNR_UNEXPECTED = 0x80040009u;
inline constexpr PN_RESULT PNR_INVALID_FILE = 0x80040081u;

// The code's own name, or nullptr for a value outside the table.
constexpr const char* resultName(PN_RESULT code) noexcept {
    switch (code) {
        case PNR_OK: return "PNR_OK";
        case PNR_NOTIMPL: return "PNR_NOTIMPL";
        case PNR_NOINTERFACE: return "PNR_NOINTERFACE";
        case PNR_OUTOFMEMORY: return "PNR_OUTOFMEMORY";
        case PNR_UNEXPECTED: return "PNR_UNEXPECTED";
        case PNR_INVALID_FILE: return "PNR_INVALID_FILE";
        default: return nullptr;
    }
}

}  // namespace rma
