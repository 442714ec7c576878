// The fixed texts of the error reports.
#pragma once

namespace zevr::texts {

inline constexpr const char kInvalidFileFormat[] = "Invalid file format";
inline constexpr const char kNoIndex[] = "Corrupt file: no index";
inline constexpr const char kNoIndexObject[] = "Unable to create Index object";
inline constexpr const char kInvalidPacket[] = "Corrupt file: invalid packet";
inline constexpr const char kPacketReadFailed[] = "Corrupt file: packet Read failed";

}  // namespace zevr::texts
