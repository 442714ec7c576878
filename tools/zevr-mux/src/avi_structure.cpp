#include "avi_structure.h"

#include <array>
#include <string>

#include "bytes.h"

namespace zevr::mux {

namespace {

constexpr std::uint64_t kLargestHeaderList = 64u << 20;

std::string chunkName(FourCC id, std::uint64_t offset) {
    return "the \"" + id.printable() + "\" chunk at byte " + std::to_string(offset);
}

}  // namespace

Result<ChunkHeader> readChunkHeader(InputFile& input, std::uint64_t offset, std::uint64_t limit) {
    std::array<std::uint8_t, 8> raw{};
    if (!input.readAt(offset, raw)) {
        return Failure{
            cutShortMessage(input.size(), "a chunk header at byte " + std::to_string(offset), offset + 8)};
    }
    ChunkHeader header;
    header.id = *fourCCAt(raw, 0);
    header.size = *u32At(raw, 4);
    header.bodyEnd = offset + 8 + header.size;
    header.next = header.bodyEnd + (header.size & 1u);
    if (header.bodyEnd > input.size()) {
        return Failure{cutShortMessage(input.size(), chunkName(header.id, offset), header.bodyEnd)};
    }
    if (header.bodyEnd > limit) {
        return Failure{chunkName(header.id, offset) + " runs past the end of its list at byte " +
                       std::to_string(limit)};
    }
    return header;
}

namespace {

Result<FourCC> readListType(InputFile& input, std::uint64_t offset, const ChunkHeader& list) {
    std::array<std::uint8_t, 4> raw{};
    if (list.size < 4 || !input.readAt(offset + 8, raw)) {
        return Failure{"the list at byte " + std::to_string(offset) + " has no list type"};
    }
    return *fourCCAt(raw, 0);
}

struct RiffWalk {
    bool haveHeaders = false;
};

void noteCut(AviStructure& avi, std::string what, std::uint64_t neededEnd) {
    if (!avi.cut) avi.cut = InputCut{std::move(what), neededEnd};
}

// The chunks of one RIFF chunk, from `offset` to `end`. `end` is the input's
// end when the RIFF chunk runs past it; the walk then stops at the cut.
Result<Done> walkRiff(InputFile& input, std::uint64_t offset, std::uint64_t end, bool first,
                      AviStructure& avi, RiffWalk& walk) {
    while (offset + 8 <= end) {
        std::array<std::uint8_t, 8> raw{};
        if (!input.readAt(offset, raw)) {
            return Failure{"cannot read the chunk header at byte " + std::to_string(offset)};
        }
        const FourCC id = *fourCCAt(raw, 0);
        const std::uint64_t bodyEnd = offset + 8 + *u32At(raw, 4);
        const bool isMovi = id == FourCC("LIST") && fits(input.size(), offset + 8, 4) && [&] {
            std::array<std::uint8_t, 4> type{};
            return input.readAt(offset + 8, type) && fourCCAt(type, 0) == FourCC("movi");
        }();
        if (bodyEnd > input.size()) {
            noteCut(avi, chunkName(id, offset), bodyEnd);
            // Only the frames can be taken from a chunk that the end cuts.
            if (isMovi) avi.moviLists.push_back({offset + 8, input.size(), true});
            return Done{};
        }
        auto chunk = readChunkHeader(input, offset, end);
        if (!chunk) return Failure{chunk.error()};
        if (chunk->id == FourCC("LIST")) {
            auto type = readListType(input, offset, *chunk);
            if (!type) return Failure{type.error()};
            if (*type == FourCC("movi")) {
                avi.moviLists.push_back({offset + 8, chunk->bodyEnd, false});
            } else if (first && *type == FourCC("hdrl") && !walk.haveHeaders) {
                if (chunk->size > kLargestHeaderList) {
                    return Failure{"the header list of " + std::to_string(chunk->size) +
                                   " bytes is too large"};
                }
                auto body = input.readRange(offset + 8, chunk->size, "the header list");
                if (!body) return Failure{body.error()};
                auto headers = decodeHeaderList(*body);
                if (!headers) return Failure{headers.error()};
                avi.headers = std::move(*headers);
                walk.haveHeaders = true;
            }
        } else if (first && chunk->id == FourCC("idx1") && !avi.hasIdx1) {
            auto body = input.readRange(offset + 8, chunk->size, "the \"idx1\" index");
            if (!body) return Failure{body.error()};
            avi.idx1 = std::move(*body);
            avi.hasIdx1 = true;
        }
        offset = chunk->next;
    }
    return Done{};
}

// The end of a RIFF chunk whose header is `head`, at most the input's end.
std::uint64_t riffEndWithin(InputFile& input, std::uint64_t offset, const std::array<std::uint8_t, 12>& head,
                            const std::string& what, AviStructure& avi) {
    const std::uint64_t riffEnd = offset + 8 + std::uint64_t{*u32At(head, 4)};
    if (riffEnd <= input.size()) return riffEnd;
    noteCut(avi, what, riffEnd);
    return input.size();
}

}  // namespace

Result<AviStructure> scanAvi(InputFile& input) {
    std::array<std::uint8_t, 12> head{};
    if (!input.readAt(0, head) || fourCCAt(head, 0) != FourCC("RIFF") ||
        fourCCAt(head, 8) != FourCC("AVI ")) {
        return Failure{"not a RIFF AVI file"};
    }
    AviStructure avi;
    RiffWalk walk;
    std::uint64_t riffEnd = riffEndWithin(input, 0, head, "the RIFF chunk", avi);
    if (auto done = walkRiff(input, 12, riffEnd, true, avi, walk); !done) return Failure{done.error()};

    // OpenDML continuations: further RIFF chunks of form "AVIX".
    std::uint64_t offset = riffEnd + (riffEnd & 1u);
    while (!avi.cut && offset + 12 <= input.size()) {
        if (!input.readAt(offset, head) || fourCCAt(head, 0) != FourCC("RIFF") ||
            fourCCAt(head, 8) != FourCC("AVIX")) {
            break;
        }
        riffEnd = riffEndWithin(input, offset, head, "the AVIX chunk at byte " + std::to_string(offset), avi);
        if (auto done = walkRiff(input, offset + 12, riffEnd, false, avi, walk); !done)
            return Failure{done.error()};
        avi.hasContinuations = true;
        offset = riffEnd + (riffEnd & 1u);
    }

    if (!walk.haveHeaders) {
        if (avi.cut) return Failure{cutShortMessage(input.size(), avi.cut->what, avi.cut->neededEnd)};
        return Failure{"the input has no header list (\"hdrl\")"};
    }
    if (avi.moviLists.empty()) {
        if (avi.cut) return Failure{cutShortMessage(input.size(), avi.cut->what, avi.cut->neededEnd)};
        return Failure{"the input has no \"movi\" list"};
    }
    return avi;
}

Result<std::optional<std::uint64_t>> firstDataChunk(InputFile& input, const MoviList& movi) {
    std::uint64_t offset = movi.typeOffset + 4;
    while (offset + 8 <= movi.end) {
        auto chunk = readChunkHeader(input, offset, movi.end);
        if (!chunk) return Failure{chunk.error()};
        const bool filler =
            chunk->id == FourCC("JUNK") || (chunk->id.bytes[0] == 'i' && chunk->id.bytes[1] == 'x');
        if (chunk->id == FourCC("LIST")) {
            offset += 12;  // step into a "rec " list
        } else if (filler) {
            offset = chunk->next;
        } else {
            return std::optional<std::uint64_t>{offset};
        }
    }
    return std::optional<std::uint64_t>{};
}

}  // namespace zevr::mux
