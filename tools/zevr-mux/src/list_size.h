#pragma once

#include <cstdint>
#include <string>

#include "bytes.h"

namespace zevr::mux {

// A list size that its writer never came back to fill in: 0, as a recorder
// killed before it finalised its file leaves it, or 0xFFFFFFFF, as a writer
// into a pipe leaves it. Such a list runs to the end of the input.
bool isUnfilledSize(std::uint32_t size);

// A chunk that only a "movi" list holds: stream data ("00dc", "01wb"). One
// behind the list's end shows that the list's size is smaller than what it
// holds. OpenDML standard indexes ("ix00") do not count: some writers put
// them behind the list.
bool isMoviChunk(FourCC id);

// "a size of 4 bytes", "no size (0xFFFFFFFF)": for messages on unfinished inputs.
std::string announcedSizeText(std::uint32_t size);

}  // namespace zevr::mux
