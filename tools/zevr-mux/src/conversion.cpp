/*
 * Turns a scanned AVI into a recording of one video stream, in two stages. planConversion chooses
 * the stream, fills in the description, has the frame table built, and settles the picture size,
 * the source of the key flags and the notes for the user; it reads the input but writes nothing.
 * copyFrames then follows that plan, reading each chunk again and handing it to the writer. The
 * small functions before them each decide one matter from the headers or the table, and refusals
 * travel back as Failure texts.
 */
#include "conversion.h"

#include <algorithm>
#include <array>

#include "chunk_id.h"
#include "clock_drift.h"
#include "zevr/writer/layout.h"

namespace zevr::mux {

namespace layout = writer::layout;

Result<std::uint32_t> chooseVideoStream(const HeaderList& headers, std::optional<std::uint32_t> requested) {
    if (requested) {
        // Checked before the lookup below, which would otherwise index past the end of the list.
        if (*requested >= headers.streams.size()) {
            return Failure{"there is no stream " + std::to_string(*requested) + " (the input has " +
                           std::to_string(headers.streams.size()) + ")"};
        }
        if (!headers.streams[*requested].isVideo()) {
            return Failure{"stream " + std::to_string(*requested) + " is not a video stream"};
        }
        return *requested;
    }
    for (std::uint32_t k = 0; k < headers.streams.size(); ++k) {
        if (headers.streams[k].isVideo()) return k;
    }
    return Failure{"the input has no video stream"};
}

std::uint32_t microSecPerFrameOf(const AviMainHeader& main, const AviStreamHeader& stream) {
    if (stream.scale == 0 || stream.rate == 0) return main.microSecPerFrame;
    // Adding half the rate rounds to nearest: 1001 / 30000 gives 33367, not 33366. The product
    // needs 64 bits, since a scale above 4294 already overflows 32.
    const std::uint64_t period = (std::uint64_t{stream.scale} * 1000000u + stream.rate / 2) / stream.rate;
    // A period too long for the field is held at the largest value instead of wrapping round to a
    // short one.
    return period > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(period);
}

std::pair<std::uint32_t, std::uint32_t> pictureSizeOf(const AviMainHeader& main, const StreamEntry& stream) {
    // A size with either side 0 counts as missing, and then both sides come from the main header,
    // so the two sources are not mixed.
    if (const auto size = decodePictureSize(stream.format); size && size->first != 0 && size->second != 0)
        return *size;
    return {main.width, main.height};
}

std::optional<FoundPictureSize> pictureSizeFromFrame(const StreamEntry& stream, Bytes firstFrame) {
    // Tried first, whatever codec the stream names; the parsers below depend on the codec.
    if (const auto size = jpegPictureSize(firstFrame)) return FoundPictureSize{*size, "JPEG frame header"};
    // Codec data behind the 40-byte BITMAPINFOHEADER: MPEG-4 headers, or an avcC record.
    const Bytes format(stream.format);
    // A format of 40 bytes or fewer has no codec data; the empty span also avoids a subspan that
    // starts past the end.
    const Bytes codecData = format.size() > 40 ? format.subspan(40) : Bytes{};
    switch (keyFrameTestOf(codecOf(stream))) {
        case KeyFrameTest::IntraVop:
            // The frame is asked before the codec data, so its own header wins when the two
            // differ.
            for (const Bytes data : {firstFrame, codecData}) {
                if (const auto size = mpeg4PictureSize(data))
                    return FoundPictureSize{*size, "MPEG-4 video object layer header"};
            }
            break;
        // Both candidates are worked out first and the loop takes the first that is set, so the
        // frame wins over the avcC record here too.
        case KeyFrameTest::IdrSlice: {
            // avcC: six bytes, then each sequence parameter set behind a 2-byte length.
            const std::optional<PictureSize> sizes[] = {
                h264PictureSize(firstFrame, nalFramingOf(format)),
                codecData.size() > 6 ? h264PictureSize(codecData.subspan(6), NalFraming::lengthPrefixed(2))
                                     : std::nullopt};
            for (const auto& size : sizes) {
                if (size) return FoundPictureSize{*size, "H.264 sequence parameter set"};
            }
            break;
        }
        default: break;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> formatWithPictureSize(std::vector<std::uint8_t> format, PictureSize size) {
    const auto put = [&format](std::size_t offset, std::uint32_t value) {
        // A field that does not lie wholly within the format is skipped, so a short format keeps
        // its length and gets only the fields it has room for.
        if (!fits(format.size(), offset, 4)) return;
        // Little-endian, lowest byte first: 640 (0x280) is stored as 80 02 00 00.
        for (std::size_t i = 0; i < 4; ++i) format[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(4, size.width);   // biWidth
    put(8, size.height);  // biHeight: a positive height, as the bottom-up default
    return format;
}

std::uint32_t announcedFrames(const AviMainHeader& main, const AviStreamHeader& stream) {
    // A writer that never finished leaves the main count at 0 and the stream's
    // at whatever stood in for it.
    if (main.totalFrames == 0) return 0;
    return stream.length != 0 ? stream.length : main.totalFrames;
}

std::optional<std::string> cutRefusal(const AviStructure& avi, const FrameTable& table,
                                      std::uint64_t inputSize) {
    // The first reason that applies is the one told. cutWarning tests the same three in the same
    // order, so a strict run refuses exactly the inputs that another run warns about.
    if (avi.cut) return cutShortMessage(inputSize, avi.cut->what, avi.cut->neededEnd);
    if (table.framesPastEnd != 0) {
        return "the index lists " + std::to_string(table.framesPastEnd) + " frame" +
               (table.framesPastEnd == 1 ? "" : "s") + " past the end of the input at byte " +
               std::to_string(inputSize);
    }
    if (avi.unfinished) return "the input was never finished: " + *avi.unfinished;
    return std::nullopt;
}

std::optional<std::string> cutWarning(const AviStructure& avi, const FrameTable& table,
                                      std::uint64_t inputSize, std::uint32_t announced) {
    std::string text;
    if (avi.cut) {
        text = "the input is cut short at byte " + std::to_string(inputSize);
    } else if (table.framesPastEnd != 0) {
        text = "the index points past the end of the input at byte " + std::to_string(inputSize);
    } else if (avi.unfinished) {
        text = "the input was never finished (" + *avi.unfinished + ")";
    } else {
        return std::nullopt;
    }
    // The table holds only the frames to be converted, so this count is what the recording will
    // contain, not what the source promised.
    const std::size_t kept = table.frames.size();
    text += ": converting the " + std::to_string(kept) + " whole frame" + (kept == 1 ? "" : "s");
    // With no announced count there is no total to compare with. An unfinished input has already
    // been described as such above, so only the other two cases add that remark.
    if (announced == 0) {
        return text + (avi.cut || table.framesPastEnd != 0
                           ? " (the headers announce no frame count: the file was never finished)"
                           : " (the headers announce no frame count)");
    }
    return text + " of the " + std::to_string(announced) + " that the headers announce";
}

std::vector<std::uint8_t> correctedStreamHeader(std::vector<std::uint8_t> header, std::uint32_t frameCount) {
    const auto put = [&header](std::size_t offset, std::uint32_t value) {
        // Offsets count from the start of the "strh" body, without its chunk header. A field
        // beyond a short header is left out and the length stays as it was.
        if (!fits(header.size(), offset, 4)) return;
        for (std::size_t i = 0; i < 4; ++i) header[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(16, 0);           // dwInitialFrames: nothing to interleave ahead
    put(28, 0);           // dwStart
    put(32, frameCount);  // dwLength
    return header;
}

std::uint64_t recordingLength(const std::vector<SourceFrame>& frames) {
    // A fixed part and one chunk header come first; each frame then adds its chunk's footprint and
    // one index entry. The sum is kept in 64 bits so that checkFrames can see it pass 4 GiB.
    std::uint64_t length = layout::kHeaderRegionSize + layout::kChunkHeaderSize;
    for (const SourceFrame& frame : frames)
        length += layout::chunkFootprint(frame.length) + layout::kIndexEntrySize;
    return length;
}

Result<Done> checkFrames(const std::vector<SourceFrame>& frames) {
    for (std::size_t k = 0; k < frames.size(); ++k) {
        // The padded length is what counts against the limit. These lengths come from the table,
        // so copyFrames tests the size in the chunk itself again.
        if (layout::padded(frames[k].length) > layout::kMaxFramePayload) {
            return Failure{"frame " + std::to_string(k) + " is " + std::to_string(frames[k].length) +
                           " bytes, above the limit of 32112150"};
        }
    }
    const std::uint64_t length = recordingLength(frames);
    if (length >= layout::kFileSizeLimit) {
        return Failure{"the recording would be " + std::to_string(length) + " bytes, 4 GiB or more"};
    }
    return Done{};
}

bool keysFromContent(const FrameTable& table, KeyFrameTest test, std::vector<std::string>& warnings) {
    // True here means that no index flags stand in the way: the codec makes every frame a key
    // frame, or the table already leaves the choice to the data.
    if (test == KeyFrameTest::EveryFrame || table.keysFromContent()) return true;
    // From here on the flags came from an index. If they are usable they decide alone; if not, the
    // user is told and the data decide.
    if (carriesKeyFlags(table.frames)) return false;
    warnings.push_back(
        "the index marks no frame after the first as a key frame, so it is taken as carrying no "
        "key flags: the key frames are told from the frames' data");
    return true;
}

namespace {

std::string streamTypeName(const StreamEntry& stream) {
    if (stream.header.type == FourCC("auds")) return "audio";
    if (stream.header.type == FourCC("vids")) return "video";
    if (stream.header.type == FourCC("txts")) return "text";
    // Appended, not "\"" + text: GCC 12 takes that concatenation for an
    // overlapping copy and warns (restrict).
    std::string name = "\"";
    name += stream.header.type.printable();
    name += '"';
    return name;
}

// Bounds the buffer for the header search at 1 MiB, however long the table says the first frame
// is.
constexpr std::uint32_t kMostHeaderBytesRead = 1u << 20;

// For headers that announce no picture size: the first frame's own, else a warning.
void findPictureSize(InputFile& input, const StreamEntry& video, ConversionPlan& plan) {
    // Needs a table with at least one frame; planConversion has returned by then if it is empty.
    const SourceFrame& first = plan.table.frames.front();
    std::vector<std::uint8_t> data(std::min(first.length, kMostHeaderBytesRead));
    // The 8 bytes skipped are the chunk's id and size. A failed read is no error here: with the
    // data empty, the codec data in the format can still give the size.
    if (!input.readAt(first.chunkOffset + 8, data)) data.clear();
    writer::StreamDescription& description = plan.description;
    if (const auto found = pictureSizeFromFrame(video, data)) {
        plan.notes.push_back("the headers give the picture size as " + std::to_string(description.width) +
                             "×" + std::to_string(description.height) + ": taking " +
                             std::to_string(found->size.width) + "×" + std::to_string(found->size.height) +
                             " from the first frame's " + found->header);
        description.width = found->size.width;
        description.height = found->size.height;
        // The size stands in the description and again inside the format, so both are changed
        // together. The source's own headers stay untouched.
        description.streamFormat = formatWithPictureSize(std::move(description.streamFormat), found->size);
        return;
    }
    plan.warnings.push_back("the headers give the picture size as " + std::to_string(description.width) +
                            "×" + std::to_string(description.height) +
                            " and the first frame does not tell it: the "
                            "recording announces " +
                            std::to_string(description.width) + "×" + std::to_string(description.height));
}

}  // namespace

Result<ConversionPlan> planConversion(InputFile& input, const AviStructure& avi,
                                      const ConversionOptions& options) {
    const HeaderList& headers = avi.headers;
    auto stream = chooseVideoStream(headers, options.stream);
    if (!stream) return Failure{stream.error()};

    ConversionPlan plan;
    plan.stream = *stream;
    for (std::uint32_t k = 0; k < headers.streams.size(); ++k) {
        if (k != plan.stream) {
            plan.notes.push_back("dropping stream " + std::to_string(k) + " (" +
                                 streamTypeName(headers.streams[k]) + ")");
        }
    }

    // Everything about the picture comes from the chosen stream; the main
    // header describes the file as a whole, or its first stream.
    const StreamEntry& video = headers.streams[plan.stream];
    writer::StreamDescription& description = plan.description;
    description.microSecPerFrame = microSecPerFrameOf(headers.main, video.header);
    // Refused before the period is used further; clockDriftWarning gives nothing for a period
    // under 1 ms and leaves it to this check.
    if (description.microSecPerFrame < layout::kMinMicroSecPerFrame) {
        return Failure{"the frame period of " + std::to_string(description.microSecPerFrame) +
                       " microseconds is under 1000"};
    }
    std::tie(description.width, description.height) = pictureSizeOf(headers.main, video);
    description.versionMajor = options.versionMajor;
    description.versionMinor = options.versionMinor;
    description.prerollMs = options.prerollMs;
    description.maxBytesPerSec = headers.main.maxBytesPerSec;
    description.streamFormat = video.format;

    // The checks for a cut come after this, because the frames past the end and the number of
    // whole frames are known only from the table.
    auto table = buildFrameTable(input, avi, plan.stream);
    if (!table) return Failure{table.error()};
    plan.table = std::move(*table);
    plan.notes.insert(plan.notes.end(), plan.table.notes.begin(), plan.table.notes.end());
    if (options.strict) {
        if (auto refusal = cutRefusal(avi, plan.table, input.size())) return Failure{*refusal};
    } else if (auto warning =
                   cutWarning(avi, plan.table, input.size(), announcedFrames(headers.main, video.header))) {
        plan.warnings.push_back(*warning);
    }
    // Without a single frame there is nothing to convert, strict or not. A cut or unfinished input
    // is named as the cause if there is one.
    if (plan.table.frames.empty()) {
        if (auto refusal = cutRefusal(avi, plan.table, input.size()))
            return Failure{*refusal + ", before any whole frame"};
        return Failure{"the input holds no frame of stream " + std::to_string(plan.stream)};
    }
    // Has to follow the check for an empty table, since it reads the first frame, and come before
    // checkDescription, which should see the final size and format.
    if (description.width == 0 || description.height == 0) findPictureSize(input, video, plan);
    plan.keyFrames = KeyFrameJudge::forStream(video);
    // What this reports goes to the notes, not the warnings.
    plan.keysFromContent = keysFromContent(plan.table, plan.keyFrames.test(), plan.notes);
    if (plan.keysFromContent) {
        // Told only when the data are to decide; key flags from an index still serve a codec whose
        // frames cannot be judged.
        if (plan.keyFrames.test() == KeyFrameTest::FirstFrameOnly) {
            plan.notes.push_back("zevr-mux cannot tell the key frames of " + codecName(codecOf(video)) +
                                 " video without an index: only the first frame is marked as one, so every "
                                 "seek goes back to the start");
        }
    }
    if (auto drift = clockDriftWarning(video.header.scale, video.header.rate, description.microSecPerFrame))
        plan.warnings.push_back(*drift);
    // The count is that of the frames kept, so a source that announces 300 but holds 120 whole
    // ones gets a length of 120.
    description.streamHeader =
        correctedStreamHeader(video.rawHeader, static_cast<std::uint32_t>(plan.table.frames.size()));

    // Asked here, as is checkFrames below, so that a refusal comes before the sink has received
    // anything.
    if (auto status = writer::RecordingWriter::checkDescription(description); !status.ok()) {
        return Failure{status.message};
    }
    if (auto checked = checkFrames(plan.table.frames); !checked) return Failure{checked.error()};
    return plan;
}

Result<ConversionSummary> copyFrames(InputFile& input, const ConversionPlan& plan, writer::ByteSink& sink,
                                     const ProgressCallback& progress) {
    // The writer is driven in a fixed order: begin, one addFrame for each frame, finish. A failure
    // returns before finish, and whatever the sink has received by then stays there.
    writer::RecordingWriter writer(sink);
    if (auto status = writer.begin(plan.description); !status.ok()) return Failure{status.message};

    const std::vector<SourceFrame>& frames = plan.table.frames;
    std::vector<std::uint8_t> data;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const SourceFrame& frame = frames[k];
        const std::string name =
            "frame " + std::to_string(k) + " at byte " + std::to_string(frame.chunkOffset);
        std::array<std::uint8_t, 8> header{};
        if (!input.readAt(frame.chunkOffset, header)) {
            return Failure{cutShortMessage(input.size(), name, frame.chunkOffset + 8)};
        }
        // Eight bytes hold the id at 0 and the size at 4, so neither optional is empty here.
        const FourCC id = *fourCCAt(header, 0);
        // An index can point anywhere, so the chunk must prove to be a frame of the planned stream
        // before its size is believed.
        if (!isFrameOf(id, plan.stream)) {
            return Failure{"the index points at \"" + id.printable() + "\" for " + name +
                           ", not a frame of stream " + std::to_string(plan.stream)};
        }
        // The chunk's own size is what it holds; an index may disagree.
        const std::uint32_t length = *u32At(header, 4);
        // Comes before the resize, so a wild size field is refused instead of allocated.
        if (auto status = writer::RecordingWriter::checkFrameLength(length); !status.ok()) {
            return Failure{"frame " + std::to_string(k) + " is " + std::to_string(length) +
                           " bytes, above the limit of 32112150"};
        }
        // One buffer serves all frames, so memory follows the largest frame and not the whole
        // input.
        data.resize(length);
        if (!input.readAt(frame.chunkOffset + 8, data)) {
            return Failure{cutShortMessage(input.size(), name, frame.chunkOffset + 8 + length)};
        }
        const bool uncompressed = chunkKindOf(id) == ChunkKind::UncompressedFrame;
        // A flag in the table is enough by itself. The data can add key frames if the plan allows
        // it, but cannot take a flag away.
        const bool key =
            frame.keyFrame || (plan.keysFromContent && plan.keyFrames.isKeyFrame(data, uncompressed));
        // The recording holds a single stream, so a source chunk "01dc" is written as "00dc".
        if (auto status = writer.addFrame(uncompressed ? "00db" : "00dc", data, key); !status.ok()) {
            return Failure{status.message};
        }
        // Called after the writer has accepted the frame, so the count runs from 1 to the total.
        // An empty callback is allowed.
        if (progress) progress(k + 1, frames.size());
    }
    // The totals are read only after finish has succeeded, so they describe a completed recording.
    if (auto status = writer.finish(); !status.ok()) return Failure{status.message};
    return ConversionSummary{writer.frameCount(), writer.keyFrameCount(), writer.bytesWritten(),
                             plan.description.microSecPerFrame};
}

}  // namespace zevr::mux
