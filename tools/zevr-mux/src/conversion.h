#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "avi_structure.h"
#include "frame_table.h"
#include "input_file.h"
#include "result.h"
#include "zevr/writer/byte_sink.h"
#include "zevr/writer/recording_writer.h"

namespace zevr::mux {

struct ConversionOptions {
    std::optional<std::uint32_t> stream;  // else the first video stream
    std::uint8_t versionMajor = 1;
    std::uint8_t versionMinor = 0;
    std::uint32_t prerollMs = 0;
};

struct ConversionPlan {
    std::uint32_t stream = 0;
    writer::StreamDescription description;
    FrameTable table;
    std::vector<std::string> notes;  // for standard error: dropped streams, passed-over indexes
};

struct ConversionSummary {
    std::uint32_t frames = 0;
    std::uint32_t keyFrames = 0;
    std::uint64_t bytes = 0;
    std::uint32_t microSecPerFrame = 0;
};

// The stream to take: the requested one, which must be video, or the first video stream.
Result<std::uint32_t> chooseVideoStream(const HeaderList& headers, std::optional<std::uint32_t> requested);
// The main header's frame period, or the stream's rate when the main header gives none.
std::uint32_t microSecPerFrameOf(const AviMainHeader& main, const AviStreamHeader& stream);
// The source "strh" with the counts of a stream that starts at once and holds `frameCount` frames.
std::vector<std::uint8_t> correctedStreamHeader(std::vector<std::uint8_t> header, std::uint32_t frameCount);
// Length of the recording that holds these frames.
std::uint64_t recordingLength(const std::vector<SourceFrame>& frames);
// Refuses a frame too large to be sent and an output of 4 GiB or more.
Result<Done> checkFrames(const std::vector<SourceFrame>& frames);

// Everything that can be decided before a byte is written.
Result<ConversionPlan> planConversion(InputFile& input, const AviStructure& avi,
                                      const ConversionOptions& options);

using ProgressCallback = std::function<void(std::size_t done, std::size_t total)>;

// Copies the frames one at a time from the input to the recording.
Result<ConversionSummary> copyFrames(InputFile& input, const ConversionPlan& plan, writer::ByteSink& sink,
                                     const ProgressCallback& progress);

}  // namespace zevr::mux
