#include "avi_structure.h"

#include <array>
#include <string>

#include "bytes.h"
#include "list_size.h"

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

// Where a RIFF chunk's walk ends, and whether its size can be believed.
struct RiffSpan {
    std::string what;  // "the RIFF chunk", for messages
    std::uint32_t size = 0;
    std::uint64_t end = 0;  // the announced end, or the input's end
    bool open = false;      // the size was not filled in: the chunk runs to the input's end
};

void noteCut(AviStructure& avi, std::string what, std::uint64_t neededEnd) {
    if (!avi.cut) avi.cut = InputCut{std::move(what), neededEnd};
}

void noteUnfinished(AviStructure& avi, std::string what) {
    if (!avi.unfinished) avi.unfinished = std::move(what);
}

// A RIFF chunk found to hold more than its size says runs to the input's end.
void openRiff(RiffSpan& riff, InputFile& input, AviStructure& avi) {
    if (riff.open) return;
    noteUnfinished(avi, riff.what + " gives " + announcedSizeText(riff.size) + ", less than it holds");
    riff.open = true;
    riff.end = input.size();
}

// True when the "movi" list's size cannot be believed: not filled in, too
// small for its type, or followed by a chunk that only a "movi" list holds.
bool moviSizeUnfinished(InputFile& input, std::uint64_t offset, std::uint32_t size) {
    if (isUnfilledSize(size) || size < 4) return true;
    const std::uint64_t next = offset + 8 + size + (size & 1u);
    std::array<std::uint8_t, 4> id{};
    return input.readAt(next, id) && isMoviChunk(*fourCCAt(id, 0));
}

// The chunks of a "movi" list whose size cannot be believed, walked from its
// type at `typeOffset`: the list ends at the "idx1" index or the RIFF chunk
// behind its chunks, or at the input's end, which may cut its last chunk.
MoviList walkOpenMovi(InputFile& input, std::uint64_t typeOffset, AviStructure& avi) {
    std::uint64_t offset = typeOffset + 4;
    while (offset < input.size()) {
        std::array<std::uint8_t, 8> raw{};
        if (!input.readAt(offset, raw)) {
            noteCut(avi, "a chunk header at byte " + std::to_string(offset), offset + 8);
            return {typeOffset, input.size(), true};
        }
        const FourCC id = *fourCCAt(raw, 0);
        if (id == FourCC("idx1") || id == FourCC("RIFF")) return {typeOffset, offset, false};
        if (id == FourCC("LIST")) {
            offset += 12;  // the chunks of a "rec " list follow in line
            continue;
        }
        const std::uint64_t bodyEnd = offset + 8 + *u32At(raw, 4);
        if (bodyEnd > input.size()) {
            noteCut(avi, chunkName(id, offset), bodyEnd);
            return {typeOffset, input.size(), true};
        }
        offset = bodyEnd + (*u32At(raw, 4) & 1u);
    }
    return {typeOffset, input.size(), false};
}

// The chunks of one RIFF chunk, from `offset` to the span's end. The walk
// stops at a cut; a RIFF chunk whose size is smaller than what it holds is
// walked to the input's end.
Result<Done> walkRiff(InputFile& input, std::uint64_t offset, RiffSpan& riff, bool first, AviStructure& avi,
                      RiffWalk& walk) {
    while (offset + 8 <= riff.end) {
        std::array<std::uint8_t, 8> raw{};
        if (!input.readAt(offset, raw)) {
            return Failure{"cannot read the chunk header at byte " + std::to_string(offset)};
        }
        const FourCC id = *fourCCAt(raw, 0);
        const std::uint32_t size = *u32At(raw, 4);
        const std::uint64_t bodyEnd = offset + 8 + size;
        const bool isMovi = id == FourCC("LIST") && fits(input.size(), offset + 8, 4) && [&] {
            std::array<std::uint8_t, 4> type{};
            return input.readAt(offset + 8, type) && fourCCAt(type, 0) == FourCC("movi");
        }();
        if (isMovi && (bodyEnd > input.size() || moviSizeUnfinished(input, offset, size))) {
            if (bodyEnd <= input.size() || isUnfilledSize(size)) {
                noteUnfinished(avi, "the \"movi\" list at byte " + std::to_string(offset) + " gives " +
                                        announcedSizeText(size) + ", less than it holds");
            } else {
                noteCut(avi, chunkName(id, offset), bodyEnd);
            }
            const MoviList movi = walkOpenMovi(input, offset + 8, avi);
            avi.moviLists.push_back(movi);
            if (movi.cut) return Done{};
            if (movi.end > riff.end) openRiff(riff, input, avi);
            offset = movi.end;
            continue;
        }
        if (bodyEnd > input.size()) {
            noteCut(avi, chunkName(id, offset), bodyEnd);
            return Done{};
        }
        if (bodyEnd > riff.end) openRiff(riff, input, avi);
        auto chunk = readChunkHeader(input, offset, riff.end);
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

// The span of a RIFF chunk whose header is `head`: its announced end, or the
// input's end when its size was never filled in or reaches past the input.
RiffSpan riffSpanOf(InputFile& input, std::uint64_t offset, const std::array<std::uint8_t, 12>& head,
                    std::string what, AviStructure& avi) {
    RiffSpan riff{std::move(what), *u32At(head, 4), 0, false};
    riff.end = offset + 8 + std::uint64_t{riff.size};
    if (isUnfilledSize(riff.size)) {
        noteUnfinished(avi, riff.what + " gives " + announcedSizeText(riff.size));
        riff.open = true;
        riff.end = input.size();
    } else if (riff.end > input.size()) {
        noteCut(avi, riff.what, riff.end);
        riff.end = input.size();
    }
    return riff;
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
    RiffSpan riff = riffSpanOf(input, 0, head, "the RIFF chunk", avi);
    if (auto done = walkRiff(input, 12, riff, true, avi, walk); !done) return Failure{done.error()};

    // OpenDML continuations: further RIFF chunks of form "AVIX".
    std::uint64_t offset = riff.end + (riff.end & 1u);
    while (!avi.cut && offset + 12 <= input.size()) {
        if (!input.readAt(offset, head) || fourCCAt(head, 0) != FourCC("RIFF") ||
            fourCCAt(head, 8) != FourCC("AVIX")) {
            break;
        }
        riff = riffSpanOf(input, offset, head, "the AVIX chunk at byte " + std::to_string(offset), avi);
        if (auto done = walkRiff(input, offset + 12, riff, false, avi, walk); !done)
            return Failure{done.error()};
        avi.hasContinuations = true;
        offset = riff.end + (riff.end & 1u);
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
