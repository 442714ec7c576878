/*
 * Runs the recording writer over zero-filled frames, with a sink that holds the header region in
 * memory and lets the bytes after it go. begin, addFrame for each frame and finish run in that
 * order, and patches that the writer makes into the region land in the sink's copy, which is then
 * handed back.
 */
#include "finished_header.h"

#include <algorithm>

#include "zevr/writer/layout.h"

namespace zevr::mux {

namespace {

// Keeps the header region and counts the rest.
class HeaderRegionSink final : public writer::ByteSink {
public:
    bool append(std::span<const std::uint8_t> bytes) override {
        // Room left in the region; std::min keeps the unsigned subtraction from wrapping. With a
        // region of 2048 bytes and 2000 held, an append of 100 keeps 48.
        const std::size_t wanted = writer::layout::kHeaderRegionSize -
                                   std::min<std::size_t>(header.size(), writer::layout::kHeaderRegionSize);
        const std::size_t taken = std::min(wanted, bytes.size());
        header.insert(header.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
        size += bytes.size();
        return true;
    }
    bool patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        // The offset is tested first, so that header.size() - offset cannot wrap.
        if (offset > header.size() || bytes.size() > header.size() - offset) return false;
        std::copy(bytes.begin(), bytes.end(), header.begin() + static_cast<std::ptrdiff_t>(offset));
        return true;
    }

    std::vector<std::uint8_t> header;
    std::uint64_t size = 0;
};

}  // namespace

Result<std::vector<std::uint8_t>> finishedHeaderRegion(const ConversionPlan& plan) {
    HeaderRegionSink sink;
    writer::RecordingWriter writer(sink);
    if (auto status = writer.begin(plan.description); !status.ok()) return Failure{status.message};
    // One zero buffer as long as the longest frame serves them all, each frame taking a prefix of
    // it.
    std::uint32_t longest = 0;
    for (const SourceFrame& frame : plan.table.frames) longest = std::max(longest, frame.length);
    const std::vector<std::uint8_t> zeros(longest);
    for (const SourceFrame& frame : plan.table.frames) {
        const std::span<const std::uint8_t> data(zeros.data(), frame.length);
        if (auto status = writer.addFrame("00dc", data, frame.keyFrame); !status.ok())
            return Failure{status.message};
    }
    if (auto status = writer.finish(); !status.ok()) return Failure{status.message};
    return std::move(sink.header);
}

}  // namespace zevr::mux
