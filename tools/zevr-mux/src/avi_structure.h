#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "avi_headers.h"
#include "input_file.h"
#include "result.h"

namespace zevr::mux {

// A "movi" list: its chunks run from typeOffset + 4 to end.
struct MoviList {
    std::uint64_t typeOffset = 0;
    std::uint64_t end = 0;
    bool cut = false;  // the input ends before the list does: `end` is the input's end
};

// Where an input that was cut short (a recorder killed, a file still being
// written) ends, and the first chunk that the end cuts.
struct InputCut {
    std::string what;             // "the RIFF chunk", "the \"movi\" chunk at byte 2036"
    std::uint64_t neededEnd = 0;  // where that chunk would end
};

// The top of an AVI file: its headers and where its frames and index are.
// The frames themselves are not read.
struct AviStructure {
    HeaderList headers;
    std::vector<MoviList> moviLists;  // the first RIFF's, then each "AVIX" continuation's
    std::vector<std::uint8_t> idx1;   // body of the "idx1" chunk; empty without one
    bool hasIdx1 = false;
    bool hasContinuations = false;  // "AVIX" RIFF chunks follow the first
    std::optional<InputCut> cut;    // set when the input ends inside its chunks
    // Set when a writer never filled in a list's size, so the list was taken
    // to run to the end of the input: which list, and what its size said.
    std::optional<std::string> unfinished;
};

// An input cut short is scanned up to its end; the cut is recorded, and only a
// header list that the end cuts is refused. A RIFF chunk or "movi" list whose
// size is 0, 0xFFFFFFFF, smaller than what it holds or past the input's end
// runs to the end of the input (a "movi" list to the index behind its chunks).
Result<AviStructure> scanAvi(InputFile& input);

struct ChunkHeader {
    FourCC id;
    std::uint32_t size = 0;
    std::uint64_t bodyEnd = 0;
    std::uint64_t next = 0;  // after the pad byte of an odd size
};

// The header of the chunk at `offset`, whose body must end by `limit`.
Result<ChunkHeader> readChunkHeader(InputFile& input, std::uint64_t offset, std::uint64_t limit);

// First chunk of a "movi" list that can carry stream data, past "JUNK" and
// into "rec " lists; empty when the list holds none.
Result<std::optional<std::uint64_t>> firstDataChunk(InputFile& input, const MoviList& movi);

}  // namespace zevr::mux
