// Fixed-width types and the calling convention of the RealSystem binary
// interface. Everything lives in namespace rma so that the Windows headers,
// which define their own GUID, BOOL and IUnknown, can sit beside it.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define RMA_STDCALL __stdcall
#else
#define RMA_STDCALL
#endif

namespace rma {

using UINT8 = std::uint8_t;
using UINT16 = std::uint16_t;
using UINT32 = std::uint32_t;
using INT32 = std::int32_t;
using BOOL = std::int32_t;

inline constexpr BOOL kFalse = 0;
inline constexpr BOOL kTrue = 1;

// 32-bit, 16-bit, 16-bit and eight bytes: 16 bytes, compared whole.
struct GUID {
    UINT32 data1;
    UINT16 data2;
    UINT16 data3;
    UINT8 data4[8];
};

static_assert(sizeof(GUID) == 16, "GUID must be 16 bytes");

constexpr bool operator==(const GUID& a, const GUID& b) noexcept {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (a.data4[i] != b.data4[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace rma
