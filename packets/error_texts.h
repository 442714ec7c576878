// The fixed texts of the reports that packet delivery makes.
#pragma once

namespace zevr::texts {

inline constexpr const char kInvalidPacket[] = "Corrupt file: invalid packet";
inline constexpr const char kPacketReadFailed[] = "Corrupt file: packet Read failed";

}  // namespace zevr::texts
