#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "avi_structure.h"
#include "frame_table.h"
#include "input_file.h"
#include "key_frame_rule.h"
#include "picture_size.h"
#include "result.h"
#include "zevr/writer/byte_sink.h"
#include "zevr/writer/recording_writer.h"

namespace zevr::mux {

struct ConversionOptions {
    std::optional<std::uint32_t> stream;  // else the first video stream
    std::uint8_t versionMajor = 1;
    std::uint8_t versionMinor = 0;
    std::uint32_t prerollMs = 0;
    bool strict = false;  // refuse an input cut short instead of converting its whole frames
};

struct ConversionPlan {
    std::uint32_t stream = 0;
    writer::StreamDescription description;
    FrameTable table;
    std::vector<std::string> notes;     // for standard error: dropped streams, passed-over indexes
    std::vector<std::string> warnings;  // for standard error: frames lost to a cut, a clock that drifts
    KeyFrameJudge keyFrames;            // used when the table's frames carry no key flags of their own
    bool keysFromContent = false;       // the frames' own data decide the key frames the table does not mark
};

struct ConversionSummary {
    std::uint32_t frames = 0;
    std::uint32_t keyFrames = 0;
    std::uint64_t bytes = 0;
    std::uint32_t microSecPerFrame = 0;
};

// The stream to take: the requested one, which must be video, or the first video stream.
Result<std::uint32_t> chooseVideoStream(const HeaderList& headers, std::optional<std::uint32_t> requested);
// The stream's frame period, dwScale / dwRate rounded to whole microseconds; the
// main header's when the stream gives no rate.
std::uint32_t microSecPerFrameOf(const AviMainHeader& main, const AviStreamHeader& stream);
// The picture size of the stream's BITMAPINFOHEADER; the main header's when the format has none.
std::pair<std::uint32_t, std::uint32_t> pictureSizeOf(const AviMainHeader& main, const StreamEntry& stream);
// The picture size that the stream's first frame gives for itself (JPEG frame
// header, MPEG-4 video object layer, H.264 sequence parameter set, or the
// latter two in the format's codec data), and which header gave it.
struct FoundPictureSize {
    PictureSize size;
    std::string header;  // "JPEG frame header"
};
std::optional<FoundPictureSize> pictureSizeFromFrame(const StreamEntry& stream, Bytes firstFrame);
// The stream format with its BITMAPINFOHEADER's picture size set.
std::vector<std::uint8_t> formatWithPictureSize(std::vector<std::uint8_t> format, PictureSize size);
// The number of frames that the headers announce for the stream: its dwLength, else
// dwTotalFrames; 0 when dwTotalFrames is 0, as a writer that never finished leaves it.
std::uint32_t announcedFrames(const AviMainHeader& main, const AviStreamHeader& stream);
// What the user is told, or refused with under `strict`, when frames were lost to
// the input's end; empty when nothing was lost.
std::optional<std::string> cutWarning(const AviStructure& avi, const FrameTable& table,
                                      std::uint64_t inputSize, std::uint32_t announced);
std::optional<std::string> cutRefusal(const AviStructure& avi, const FrameTable& table,
                                      std::uint64_t inputSize);
// The source "strh" with the counts of a stream that starts at once and holds `frameCount` frames.
std::vector<std::uint8_t> correctedStreamHeader(std::vector<std::uint8_t> header, std::uint32_t frameCount);
// Length of the recording that holds these frames.
std::uint64_t recordingLength(const std::vector<SourceFrame>& frames);
// Whether the frames' data decide the key frames: always for an intra-only
// codec, whose every frame is one whatever an index says; for other codecs
// when there is no index or an index that carries no key flags. `notes`
// hears of such an index.
bool keysFromContent(const FrameTable& table, KeyFrameTest test, std::vector<std::string>& notes);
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
