// Broken recordings played by zevr-play as a user plays them: each row makes
// one real file that is wrong in one way, plays it with --events in both
// I/O modes and compares everything after the module's start-up with what
// the row's fault must lead to. Nothing else may go wrong on the way: no
// signal, nothing on standard error, no broken packet, no host error, no
// event after the end of the exchange.
//
// The expected events are worked out here from the recording's own bytes
// and the builder's description of its frames, not from the module's code.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "packets/error_texts.h"
#include "played_events.h"
#include "reader/error_texts.h"
#include "zevr/writer/layout.h"
#include "zevr/writer/recording_builder.h"

namespace zevr::testing {
namespace {

using writer::FramePlan;
using writer::RecordingPlan;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr std::uint32_t kFragmentBytes = 490;
constexpr std::uint32_t kFragmentHeader = 10;

// How the exchange ends.
enum class Ending {
    Refused,      // the file header is answered with PNR_INVALID_FILE after the report
    NoIndex,      // the report, StreamDone, then the stream header's failed answer
    StreamError,  // frames play, then the report and StreamDone
    Clean,        // frames play to StreamDone without a report; exit status 0 unless
                  // they end short of the duration, which the warning tells
};

struct Outcome {
    Ending ending = Ending::Clean;
    const char* report = nullptr;  // the report's text
    std::uint32_t frames = 0;      // whole frames played, frame 0 first
    // The last frame's read asks for more than the file holds: it brings the
    // rest of the file.
    bool lastFrameToFileEnd = false;
};

Outcome refused() {
    return {Ending::Refused, texts::kInvalidFileFormat};
}
Outcome noIndex() {
    return {Ending::NoIndex, texts::kNoIndex};
}
Outcome invalidPacketAfter(std::uint32_t frames) {
    return {Ending::StreamError, texts::kInvalidPacket, frames};
}
Outcome readFailedAfter(std::uint32_t frames) {
    return {Ending::StreamError, texts::kPacketReadFailed, frames};
}
Outcome plays(std::uint32_t frames) {
    return {Ending::Clean, nullptr, frames};
}

struct Row {
    std::string name;
    std::function<void(RecordingPlan&)> change;  // on the builder's recording
    std::function<void(Bytes&)> patch;           // on the built bytes
    std::vector<std::string> options;            // zevr-play options before the file
    Outcome outcome;
};

// Test names and failure messages show the row by its name.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// --- the recording's bytes, read here on their own ---

std::uint32_t u32At(const Bytes& file, std::size_t offset) {
    if (offset > file.size() || file.size() - offset < 4) {
        ADD_FAILURE() << "no word at offset " << offset << " of " << file.size() << " bytes";
        return 0;
    }
    return std::uint32_t{file[offset]} | std::uint32_t{file[offset + 1]} << 8 |
           std::uint32_t{file[offset + 2]} << 16 | std::uint32_t{file[offset + 3]} << 24;
}

void putU32(Bytes& file, std::size_t offset, std::uint32_t value) {
    ASSERT_LE(offset + 4, file.size());
    for (int i = 0; i < 4; ++i) {
        file[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The first chunk with this id inside the header region, after the main header.
std::size_t chunkInHeaderRegion(const Bytes& file, const char (&id)[5]) {
    const auto from = file.begin() + writer::layout::kStreamListOffset;
    const auto to = file.begin() + writer::layout::kMoviListOffset;
    const auto found = std::search(from, to, id, id + 4);
    EXPECT_NE(found, to) << "no " << id << " chunk in the header region";
    return static_cast<std::size_t>(found - file.begin());
}

std::size_t indexChunkOffset(const RecordingPlan& plan) {
    std::size_t end = writer::layout::kFirstFrameOffset;
    for (std::size_t k = 0; k < plan.frames.size(); ++k) {
        end += writer::layout::chunkFootprint(writer::frameData(plan.frames[k], k).size());
    }
    return end + plan.moviTrailer.size();
}

// --- ways to break a recording ---

std::function<void(RecordingPlan&)> cutAt(std::size_t length) {
    return [length](RecordingPlan& plan) { plan.truncateAt = length; };
}
std::function<void(RecordingPlan&)> cutInsideIndex(std::size_t intoChunk) {
    return [intoChunk](RecordingPlan& plan) { plan.truncateAt = indexChunkOffset(plan) + intoChunk; };
}
// Frames 0 and 8 are the key frames; a seek to frame 9's time lands on 8.
constexpr std::uint32_t kKeyFrame = 8;
const std::vector<std::string> kSeekToKeyFrame = {"--seek", "594"};

// The length and offset words, each set to 0 and to all ones.
struct SizeField {
    const char* name;
    std::function<void(RecordingPlan&, std::uint32_t)> onPlan;
    std::function<void(Bytes&, std::uint32_t)> onBytes;
    std::vector<std::string> options;
    Outcome atZero;
    Outcome atAllOnes;
};

std::function<void(Bytes&, std::uint32_t)> wordAtOffset(std::size_t offset) {
    return [offset](Bytes& file, std::uint32_t value) { putU32(file, offset, value); };
}
std::function<void(Bytes&, std::uint32_t)> wordInChunkAt(const char (&id)[5], std::size_t into) {
    return [&id, into](Bytes& file, std::uint32_t value) {
        putU32(file, chunkInHeaderRegion(file, id) + into, value);
    };
}

std::vector<SizeField> sizeFields() {
    return {
        // Words of the header region that the module does not look at; the
        // RIFF size only feeds the bit rate.
        {"RIFF size", nullptr, wordAtOffset(4), {}, plays(16), plays(16)},
        {"hdrl list size", nullptr, wordAtOffset(16), {}, plays(16), plays(16)},
        {"avih chunk size", nullptr, wordAtOffset(28), {}, plays(16), plays(16)},
        {"main header dwSuggestedBufferSize", nullptr, wordAtOffset(60), {}, plays(16), plays(16)},
        {"strl list size", nullptr, wordAtOffset(92), {}, plays(16), plays(16)},
        {"strh chunk size", nullptr, wordInChunkAt("strh", 4), {}, plays(16), plays(16)},
        {"strh dwLength", nullptr, wordInChunkAt("strh", 8 + 32), {}, plays(16), plays(16)},
        {"strh dwSuggestedBufferSize", nullptr, wordInChunkAt("strh", 8 + 36), {}, plays(16), plays(16)},
        {"strf chunk size", nullptr, wordInChunkAt("strf", 4), {}, plays(16), plays(16)},
        {"JUNK chunk size", nullptr, wordInChunkAt("JUNK", 4), {}, plays(16), plays(16)},
        // No frame to play; or more frames than the index holds, which plays
        // the frames it holds.
        {"dwTotalFrames",
         [](RecordingPlan& s, std::uint32_t v) { s.totalFramesOverride = v; },
         nullptr,
         {},
         plays(0),
         plays(16)},
        // 2044 + 0 finds the movi list type; 2044 + all ones wraps to 2043.
        {"movi list size",
         [](RecordingPlan& s, std::uint32_t v) { s.moviSizeOverride = v; },
         nullptr,
         {},
         noIndex(),
         noIndex()},
        // An empty index holds no frame; all ones has no room for the pad byte.
        {"index size",
         [](RecordingPlan& s, std::uint32_t v) { s.indexSizeOverride = v; },
         nullptr,
         {},
         plays(0),
         noIndex()},
        // Only a seek reads it: 2044 + 0 is the movi list type, 2044 + all ones wraps to 2043.
        {"key frame dwChunkOffset",
         [](RecordingPlan& s, std::uint32_t v) { s.frames[kKeyFrame].indexOffset = v; }, nullptr,
         kSeekToKeyFrame, invalidPacketAfter(0), invalidPacketAfter(0)},
        // Length 0 passes over frame 5 and reads frame 6 inside its data;
        // all ones is too long for any frame.
        {"frame 5 dwChunkLength",
         [](RecordingPlan& s, std::uint32_t v) { s.frames[5].indexLength = v; },
         nullptr,
         {},
         invalidPacketAfter(5),
         invalidPacketAfter(5)},
        // The frame's length comes from its index entry.
        {"frame 5 chunk size word",
         [](RecordingPlan& s, std::uint32_t v) { s.frames[5].chunkSizeOverride = v; },
         nullptr,
         {},
         plays(16),
         plays(16)},
    };
}

std::vector<Row> rows() {
    std::vector<Row> table = {
        // --- each limit of the layout broken ---
        // The frames that the index holds play, and the stream ends short of
        // its duration.
        {"index with fewer entries than the frame count",
         [](RecordingPlan& s) { s.indexEntryCount = 10; },
         nullptr,
         {},
         plays(10)},
        // The index has four entries more than the movi list has chunks: the
        // read after the last chunk lands on the index chunk.
        {"movi list with fewer frame chunks than the frame count",
         [](RecordingPlan& s) {
             s.totalFramesOverride = 20;
             s.indexSizeOverride = 20 * writer::layout::kIndexEntrySize;
             for (int extra = 0; extra < 4; ++extra) {
                 for (std::uint32_t word : {0x63643030u /* "00dc" */, 0u, 0u, 100u}) {
                     for (int i = 0; i < 4; ++i) {
                         s.trailer.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
                     }
                 }
             }
         },
         nullptr,
         {},
         invalidPacketAfter(16)},
        // Every frame at 0 ms.
        {"frame period below a millisecond",
         [](RecordingPlan& s) { s.microSecPerFrame = 999; },
         nullptr,
         {},
         plays(16)},
        // Sixteen frames of 50 ms and 100 ms of preroll: the bit rate divides by one second.
        {"duration and preroll below a second",
         [](RecordingPlan& s) {
             s.microSecPerFrame = 50000;
             s.prerollMs = 100;
         },
         nullptr,
         {},
         plays(16)},
        {"frame too large for 65535 fragments",
         [](RecordingPlan& s) { s.frames[5].indexLength = 65535u * 490u + 1u; },
         nullptr,
         {},
         invalidPacketAfter(5)},
        // Positions are taken modulo 2^32: the movi list size brings the
        // index seek round to a copy of the index in the JUNK filler, the
        // only chunk with the index id.
        {"index position past 4 GiB",
         [](RecordingPlan& s) { s.indexId = "idx2"; },
         [](Bytes& file) {
             const std::size_t index = writer::layout::kIndexOrigin + std::size_t{u32At(file, 2040)};
             const std::size_t copy = chunkInHeaderRegion(file, "JUNK") + 8;
             ASSERT_LT(copy, writer::layout::kIndexOrigin);
             ASSERT_LE(copy + (file.size() - index), writer::layout::kMoviListOffset);
             std::copy(file.begin() + static_cast<std::ptrdiff_t>(index), file.end(),
                       file.begin() + static_cast<std::ptrdiff_t>(copy));
             std::copy_n("idx1", 4, file.begin() + static_cast<std::ptrdiff_t>(copy));
             putU32(
                 file, 2040,
                 static_cast<std::uint32_t>((std::uint64_t{1} << 32) - writer::layout::kIndexOrigin + copy));
         },
         {},
         plays(16)},
        // Frame 15's entry claims 100000 bytes: its read brings the rest of
        // the file, and the read of frame 16 finds nothing left.
        {"frame read past the end of the file",
         [](RecordingPlan& s) {
             s.frames.push_back(FramePlan{});
             s.frames.back().length = 50;
             s.frames[15].indexLength = 100000;
         },
         nullptr,
         {},
         Outcome{Ending::StreamError, texts::kPacketReadFailed, 16, true}},

        // --- the file cut short ---
        {"cut at 0 bytes", cutAt(0), nullptr, {}, refused()},
        {"cut at 40 bytes", cutAt(40), nullptr, {}, refused()},
        // The main header is whole from 84 bytes on.
        {"cut at 87 bytes", cutAt(87), nullptr, {}, noIndex()},
        {"cut at 88 bytes", cutAt(88), nullptr, {}, noIndex()},
        {"cut at 1000 bytes", cutAt(1000), nullptr, {}, noIndex()},
        {"cut at 2047 bytes", cutAt(2047), nullptr, {}, noIndex()},
        {"cut at 2048 bytes", cutAt(2048), nullptr, {}, noIndex()},
        {"cut inside frame 6",
         [](RecordingPlan& s) { s.truncateAt = writer::frameChunkOffsets(s)[6] + 40; },
         nullptr,
         {},
         noIndex()},
        {"cut inside the index chunk header", cutInsideIndex(6), nullptr, {}, noIndex()},
        {"cut after the index chunk header", cutInsideIndex(8), nullptr, {}, noIndex()},
        // Ten whole entries arrive: their frames play.
        {"cut inside index entry 10", cutInsideIndex(8 + 10 * 16 + 5), nullptr, {}, plays(10)},

        // --- wrong codes ---
        {"signature ZVRX", [](RecordingPlan& s) { s.signature = "ZVRX"; }, nullptr, {}, refused()},
        {"signature in lower case", [](RecordingPlan& s) { s.signature = "zvr "; }, nullptr, {}, refused()},
        {"version 1.1", [](RecordingPlan& s) { s.versionMinor = 1; }, nullptr, {}, refused()},
        {"version 2.0", [](RecordingPlan& s) { s.versionMajor = 2; }, nullptr, {}, refused()},
        {"index id idx2", [](RecordingPlan& s) { s.indexId = "idx2"; }, nullptr, {}, noIndex()},
        {"frame 0 chunk id JUNK",
         [](RecordingPlan& s) { s.frames[0].chunkId = "JUNK"; },
         nullptr,
         {},
         invalidPacketAfter(0)},
        {"frame 5 chunk id 01wb",
         [](RecordingPlan& s) { s.frames[5].chunkId = "01wb"; },
         nullptr,
         {},
         invalidPacketAfter(5)},
        // Not looked at: the index entry's id, and the RIFF codes in front of the signature.
        {"index entry 5 chunk id 01wb",
         [](RecordingPlan& s) { s.frames[5].indexChunkId = "01wb"; },
         nullptr,
         {},
         plays(16)},
        {"RIFF id and form type",
         nullptr,
         [](Bytes& file) {
             file[3] = 'X';   // "RIFX"
             file[11] = 'X';  // "AVIX"
         },
         {},
         plays(16)},

        // A seek to a key frame whose chunk lies past the end of the file.
        {"key frame past the end of the file",
         [](RecordingPlan& s) {
             const std::size_t fileEnd = indexChunkOffset(s) + 8 + 16 * s.frames.size();
             s.frames[kKeyFrame].indexOffset =
                 static_cast<std::uint32_t>(fileEnd + 100 - writer::layout::kIndexOrigin);
         },
         nullptr, kSeekToKeyFrame, readFailedAfter(0)},
    };
    for (const SizeField& field : sizeFields()) {
        for (const std::uint32_t value : {0u, kAllOnes}) {
            Row row;
            row.name = std::string(field.name) + (value == 0 ? " 0" : " 0xFFFFFFFF");
            if (field.onPlan) {
                row.change = [set = field.onPlan, value](RecordingPlan& s) { set(s, value); };
            }
            if (field.onBytes) {
                row.patch = [set = field.onBytes, value](Bytes& file) { set(file, value); };
            }
            row.options = field.options;
            row.outcome = value == 0 ? field.atZero : field.atAllOnes;
            table.push_back(std::move(row));
        }
    }
    return table;
}

// --- what the exchange must show ---

Json event(const char* name) {
    Json line = Json::object();
    line["event"] = name;
    return line;
}

Json errorEvent(const char* text) {
    Json line = event("error");
    line["severity"] = 3;
    line["code"] = "PNR_INVALID_FILE";
    line["user"] = 0;
    line["text"] = text;
    return line;
}

Json headerEvent(const char* name, const char* status, Json properties) {
    Json line = event(name);
    line["status"] = status;
    line["properties"] = std::move(properties);
    return line;
}

Json streamDone() {
    Json line = event("stream-done");
    line["stream"] = 0;
    return line;
}

Json fileHeaderProperties() {
    Json properties = Json::object();
    properties["StreamCount"] = 1;
    return properties;
}

// The stream header of these main header bytes. All arithmetic is unsigned
// 32-bit; a recording shorter than a whole second divides its size by one
// second.
Json streamHeaderProperties(const Bytes& file) {
    const std::uint32_t riffSize = u32At(file, 4);
    const std::uint32_t period = u32At(file, 32) / 1000;
    const std::uint32_t duration = period * u32At(file, 48);
    const std::uint32_t preroll = u32At(file, 80);
    const std::uint32_t seconds = std::max<std::uint32_t>((duration + preroll) / 1000, 1);
    const std::uint32_t bitRate = (riffSize / seconds) * 8;
    Json properties = Json::object();
    properties["StreamNumber"] = 0;
    properties["Duration"] = duration;
    properties["AvgBitRate"] = bitRate;
    properties["Preroll"] = preroll;
    properties["Width"] = u32At(file, 64);
    properties["Height"] = u32At(file, 68);
    properties["MimeType"] = "application/x-zevrolan_video";
    properties["MaxBitRate"] = bitRate;
    properties["MaxPacketSize"] = 500;
    properties["AvgPacketSize"] = 500;
    return properties;
}

// The packets of each frame, then the frame as zevr-play reassembled it.
void appendFrames(std::vector<Json>& events, const RecordingPlan& plan, const Bytes& file,
                  const Outcome& outcome) {
    const std::uint32_t period = u32At(file, 32) / 1000;
    const std::vector<std::uint32_t> chunkOffsets = writer::frameChunkOffsets(plan);
    for (std::uint32_t k = 0; k < outcome.frames; ++k) {
        const bool last = k + 1 == outcome.frames;
        // The data travels with its pad byte.
        std::size_t size = writer::layout::padded(writer::frameData(plan.frames[k], k).size());
        if (last && outcome.lastFrameToFileEnd) {
            size = file.size() - chunkOffsets[k] - writer::layout::kChunkHeaderSize;
        }
        const std::uint32_t time = period * k;
        const int uncompressed = plan.frames[k].chunkId == writer::FourCC("00db") ? 1 : 0;
        const std::size_t count = (size + kFragmentBytes - 1) / kFragmentBytes;
        for (std::size_t n = 0; n < count; ++n) {
            Json packet = event("packet");
            packet["time"] = time;
            packet["stream"] = 0;
            packet["asmFlags"] = 1;
            packet["asmRule"] = 0;
            packet["size"] =
                kFragmentHeader + std::min<std::size_t>(kFragmentBytes, size - n * kFragmentBytes);
            packet["marker"] = 1;
            packet["uncompressed"] = uncompressed;
            packet["fragmentCount"] = count;
            packet["fragmentNumber"] = n;
            packet["frame"] = k;
            events.push_back(std::move(packet));
        }
        Json frame = event("frame");
        frame["frame"] = k;
        frame["time"] = time;
        frame["size"] = size;
        frame["uncompressed"] = uncompressed;
        events.push_back(std::move(frame));
    }
}

// The warning that a stream which stops short of the duration its stream
// header announces ends with: the frames played, frame 0 first, end one
// frame period after the last one's time. With nothing played the stream got
// no further than where delivery was to start, the time a seek asked for or
// 0; frame 0 alone shows no frame step and may last the whole duration.
std::optional<Json> earlyEndEvent(const Row& row, const Bytes& file) {
    const Outcome& outcome = row.outcome;
    const std::uint32_t period = u32At(file, 32) / 1000;
    const std::uint32_t duration = period * u32At(file, 48);
    std::uint64_t ended = 0;
    Json step = nullptr;
    if (outcome.frames == 1) {
        return std::nullopt;
    }
    if (outcome.frames > 1) {
        ended = std::uint64_t{period} * outcome.frames;
        step = period;
    } else if (const auto seek = std::find(row.options.begin(), row.options.end(), "--seek");
               seek != row.options.end()) {
        ended = std::stoul(*(seek + 1));
    }
    if (ended >= duration) {
        return std::nullopt;
    }
    Json line = event("warning");
    line["text"] = "Stream ended at " + std::to_string(ended) + " ms of the " + std::to_string(duration) +
                   " ms the stream header announces";
    line["endedAt"] = ended;
    line["duration"] = duration;
    line["frameStep"] = step;
    return line;
}

// Every event after init-done.
std::vector<Json> expectedExchange(const Row& row, const RecordingPlan& plan, const Bytes& file) {
    const Outcome& outcome = row.outcome;
    std::vector<Json> events;
    if (outcome.ending == Ending::Refused) {
        events.push_back(errorEvent(outcome.report));
        events.push_back(headerEvent("file-header", "PNR_INVALID_FILE", fileHeaderProperties()));
        return events;
    }
    events.push_back(headerEvent("file-header", "PNR_OK", fileHeaderProperties()));
    if (outcome.ending == Ending::NoIndex) {
        events.push_back(errorEvent(outcome.report));
        events.push_back(streamDone());
        events.push_back(headerEvent("stream-header", "PNR_INVALID_FILE", streamHeaderProperties(file)));
        return events;
    }
    events.push_back(headerEvent("stream-header", "PNR_OK", streamHeaderProperties(file)));
    for (const std::string& option : row.options) {
        if (option == "--seek") {
            Json done = event("seek-done");
            done["status"] = "PNR_OK";
            events.push_back(std::move(done));
        }
    }
    appendFrames(events, plan, file, outcome);
    if (outcome.ending == Ending::StreamError) {
        events.push_back(errorEvent(outcome.report));
    }
    events.push_back(streamDone());
    if (std::optional<Json> warning = earlyEndEvent(row, file)) {
        events.push_back(std::move(*warning));
    }
    return events;
}

// --- the table run ---

std::string testName(const std::string& rowName) {
    std::string name;
    bool wordStart = true;
    for (const char c : rowName) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        wordStart = false;
    }
    return name;
}

class Folder {
public:
    Folder() {
        std::string pattern = ::testing::TempDir() + "zevr-malformed-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

std::string lineList(const std::vector<Json>& events, std::size_t from, std::size_t count) {
    std::string text;
    for (std::size_t i = from; i < events.size() && i < from + count; ++i) {
        text += "  " + std::to_string(i) + ": " + events[i].dump() + "\n";
    }
    return text.empty() ? "  (none)\n" : text;
}

void checkPlay(const PlayedEvents& played, const std::vector<Json>& exchange, bool clean) {
    const ChildRun& run = played.run;
    ASSERT_TRUE(run.failure.empty() && !run.hung && run.exited) << describeEnd(run) << "\n" << run.err;
    EXPECT_EQ(run.exitStatus, clean ? 0 : 1);
    EXPECT_EQ(run.err, "") << "standard error";
    ASSERT_EQ(played.malformed, "");

    const std::vector<Json>& events = played.events;
    const std::vector<std::string> start = {"plugin-info", "format-info", "init-done"};
    ASSERT_GE(events.size(), start.size());
    for (std::size_t i = 0; i < start.size(); ++i) {
        ASSERT_EQ(events[i]["event"], start[i]) << lineList(events, 0, 5);
    }
    EXPECT_EQ(events[2]["status"], "PNR_OK");

    for (const Json& line : events) {
        if (line["event"] == "packet") {
            ASSERT_TRUE(line.contains("size") && line["size"].is_number_unsigned() &&
                        line["size"].get<std::uint64_t>() <= 500)
                << line.dump();
        }
    }

    const std::vector<Json> shown(events.begin() + static_cast<std::ptrdiff_t>(start.size()), events.end());
    const auto [wanted, got] = std::mismatch(exchange.begin(), exchange.end(), shown.begin(), shown.end());
    if (wanted != exchange.end() || got != shown.end()) {
        const auto at = static_cast<std::size_t>(wanted - exchange.begin());
        const std::size_t from = at < 2 ? 0 : at - 2;
        ADD_FAILURE() << "the events after init-done differ at " << at << " (" << shown.size() << " shown, "
                      << exchange.size() << " expected)\nexpected:\n"
                      << lineList(exchange, from, 5) << "shown:\n"
                      << lineList(shown, from, 5);
    }
}

class MalformedRecording : public ::testing::TestWithParam<Row> {};

TEST_P(MalformedRecording, EndsAsItsFaultDefines) {
    const Row& row = GetParam();
    RecordingPlan plan;
    if (row.change) {
        row.change(plan);
    }
    Bytes file = writer::buildRecording(plan);
    if (row.patch) {
        row.patch(file);
    }
    if (::testing::Test::HasFailure()) {
        return;  // the row could not break the file as it says
    }
    const std::vector<Json> exchange = expectedExchange(row, plan, file);

    const Folder folder;
    ASSERT_FALSE(folder.path().empty()) << "no temporary folder";
    const std::string path = folder.path() + "/recording.zevr";
    ASSERT_TRUE(writeFile(path, file)) << path;

    for (const bool syncIo : {false, true}) {
        SCOPED_TRACE(syncIo ? "--sync-io" : "deferred I/O");
        std::vector<std::string> options = row.options;
        if (syncIo) {
            options.push_back("--sync-io");
        }
        // A stream that ends short of its duration is no clean run either.
        const bool clean = row.outcome.ending == Ending::Clean && exchange.back()["event"] != "warning";
        checkPlay(playEvents(ZEVR_PLAY_PATH, options, path), exchange, clean);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MalformedRecording, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return testName(row.param.name); });

}  // namespace
}  // namespace zevr::testing
