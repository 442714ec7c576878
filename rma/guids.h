// Interface identifiers. Those of IRMABuffer, IRMAPacket and IRMAValues are
// also the class identifiers handed to the class factory.
#pragma once

#include "rma/types.h"

namespace rma {

inline constexpr GUID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Every RealSystem identifier shares the tail -0901-11D1-8B06-00A024406D59.
constexpr GUID realSystemGuid(UINT32 first) noexcept {
    return GUID{first, 0x0901, 0x11D1, {0x8B, 0x06, 0x00, 0xA0, 0x24, 0x40, 0x6D, 0x59}};
}

inline constexpr GUID IID_IRMACommonClassFactory = realSystemGuid(0x00000000);
inline constexpr GUID IID_IRMAFileResponse = realSystemGuid(0x00000201);
inline constexpr GUID IID_IRMAErrorMessages = realSystemGuid(0x00000800);
inline constexpr GUID IID_IRMAPlugin = realSystemGuid(0x00000C00);
inline constexpr GUID IID_IRMAFileFormatObject = realSystemGuid(0x00000F00);
inline constexpr GUID IID_IRMABuffer = realSystemGuid(0x00001300);
inline constexpr GUID IID_IRMAPacket = realSystemGuid(0x00001301);
inline constexpr GUID IID_IRMAValues = realSystemGuid(0x00001302);

inline constexpr GUID CLSID_IRMABuffer = IID_IRMABuffer;
inline constexpr GUID CLSID_IRMAPacket = IID_IRMAPacket;
inline constexpr GUID CLSID_IRMAValues = IID_IRMAValues;

}  // namespace rma
