// The fixed texts of the reports that the reader makes about the file header
// and the index.
#pragma once

namespace zevr::texts {

inline constexpr const char kInvalidFileFormat[] = "Invalid file format";
inline constexpr const char kNoIndex[] = "Corrupt file: no index";
inline constexpr const char kNoIndexObject[] = "Unable to create Index object";

}  // namespace zevr::texts
