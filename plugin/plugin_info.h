// What the module tells the host about itself.
#pragma once

#include "rma/types.h"

namespace zevr::info {

inline constexpr const char kDescription[] = "Zevrolan File Format Plugin";
inline constexpr const char kCopyright[] = "Copyright (c) 2026 Zevrolan Systems. All rights reserved.";
inline constexpr const char kMoreInfo[] = "https://www.zevrolan.com/";
// 1.0.0.0 packed as major << 28 | minor << 20 | release << 12 | build.
inline constexpr rma::UINT32 kVersion = 0x10000000;

inline constexpr const char kMimeType[] = "application/x-zevrolan";
inline constexpr const char kExtension[] = "zevr";
inline constexpr const char kOpenName[] = "Zevrolan Video Files (*.zevr)";

}  // namespace zevr::info
