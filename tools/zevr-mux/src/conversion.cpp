#include "conversion.h"

#include <array>

#include "chunk_id.h"
#include "zevr/writer/layout.h"

namespace zevr::mux {

namespace layout = writer::layout;

Result<std::uint32_t> chooseVideoStream(const HeaderList& headers, std::optional<std::uint32_t> requested) {
    if (requested) {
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
    if (main.microSecPerFrame != 0 || stream.rate == 0) return main.microSecPerFrame;
    const std::uint64_t period = std::uint64_t{stream.scale} * 1000000u / stream.rate;
    return period > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(period);
}

std::vector<std::uint8_t> correctedStreamHeader(std::vector<std::uint8_t> header, std::uint32_t frameCount) {
    const auto put = [&header](std::size_t offset, std::uint32_t value) {
        if (!fits(header.size(), offset, 4)) return;
        for (std::size_t i = 0; i < 4; ++i) header[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(16, 0);           // dwInitialFrames: nothing to interleave ahead
    put(28, 0);           // dwStart
    put(32, frameCount);  // dwLength
    return header;
}

std::uint64_t recordingLength(const std::vector<SourceFrame>& frames) {
    std::uint64_t length = layout::kHeaderRegionSize + layout::kChunkHeaderSize;
    for (const SourceFrame& frame : frames)
        length += layout::chunkFootprint(frame.length) + layout::kIndexEntrySize;
    return length;
}

Result<Done> checkFrames(const std::vector<SourceFrame>& frames) {
    for (std::size_t k = 0; k < frames.size(); ++k) {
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

namespace {

std::string streamTypeName(const StreamEntry& stream) {
    if (stream.header.type == FourCC("auds")) return "audio";
    if (stream.header.type == FourCC("vids")) return "video";
    if (stream.header.type == FourCC("txts")) return "text";
    return "\"" + stream.header.type.printable() + "\"";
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

    const StreamEntry& video = headers.streams[plan.stream];
    writer::StreamDescription& description = plan.description;
    description.microSecPerFrame = microSecPerFrameOf(headers.main, video.header);
    if (description.microSecPerFrame < layout::kMinMicroSecPerFrame) {
        return Failure{"the frame period of " + std::to_string(description.microSecPerFrame) +
                       " microseconds is under 1000"};
    }
    description.width = headers.main.width;
    description.height = headers.main.height;
    if (description.width == 0 || description.height == 0) {
        if (auto size = decodePictureSize(video.format))
            std::tie(description.width, description.height) = *size;
    }
    description.versionMajor = options.versionMajor;
    description.versionMinor = options.versionMinor;
    description.prerollMs = options.prerollMs;
    description.maxBytesPerSec = headers.main.maxBytesPerSec;
    description.streamFormat = video.format;

    auto table = buildFrameTable(input, avi, plan.stream);
    if (!table) return Failure{table.error()};
    plan.table = std::move(*table);
    plan.notes.insert(plan.notes.end(), plan.table.notes.begin(), plan.table.notes.end());
    description.streamHeader =
        correctedStreamHeader(video.rawHeader, static_cast<std::uint32_t>(plan.table.frames.size()));

    if (auto status = writer::RecordingWriter::checkDescription(description); !status.ok()) {
        return Failure{status.message};
    }
    if (auto checked = checkFrames(plan.table.frames); !checked) return Failure{checked.error()};
    return plan;
}

Result<ConversionSummary> copyFrames(InputFile& input, const ConversionPlan& plan, writer::ByteSink& sink,
                                     const ProgressCallback& progress) {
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
        const FourCC id = *fourCCAt(header, 0);
        if (!isFrameOf(id, plan.stream)) {
            return Failure{"the index points at \"" + id.printable() + "\" for " + name +
                           ", not a frame of stream " + std::to_string(plan.stream)};
        }
        // The chunk's own size is what it holds; an index may disagree.
        const std::uint32_t length = *u32At(header, 4);
        if (auto status = writer::RecordingWriter::checkFrameLength(length); !status.ok()) {
            return Failure{"frame " + std::to_string(k) + " is " + std::to_string(length) +
                           " bytes, above the limit of 32112150"};
        }
        data.resize(length);
        if (!input.readAt(frame.chunkOffset + 8, data)) {
            return Failure{cutShortMessage(input.size(), name, frame.chunkOffset + 8 + length)};
        }
        const bool uncompressed = chunkKindOf(id) == ChunkKind::UncompressedFrame;
        if (auto status = writer.addFrame(uncompressed ? "00db" : "00dc", data, frame.keyFrame);
            !status.ok()) {
            return Failure{status.message};
        }
        if (progress) progress(k + 1, frames.size());
    }
    if (auto status = writer.finish(); !status.ok()) return Failure{status.message};
    return ConversionSummary{writer.frameCount(), writer.keyFrameCount(), writer.bytesWritten(),
                             plan.description.microSecPerFrame};
}

}  // namespace zevr::mux
