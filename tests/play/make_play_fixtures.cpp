// Writes the recordings that the zevr-play tests play, into the folder named
// on the command line: good ones of a few shapes and one broken one per
// kind of fault.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "zevr/writer/recording_builder.h"

namespace {

using zevr::writer::FramePlan;
using zevr::writer::RecordingPlan;

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && wrote;
}

// Frames that start like JPEG pictures (FF D8) and end like them (FF D9).
std::vector<FramePlan> jpegFrames(std::size_t count) {
    std::vector<FramePlan> frames(count);
    for (std::size_t k = 0; k < count; ++k) {
        std::vector<std::uint8_t> data(300 + 211 * k);
        for (std::size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<std::uint8_t>(i * 7 + k);
        }
        data.front() = 0xFF;
        data[1] = 0xD8;
        data[data.size() - 2] = 0xFF;
        data.back() = 0xD9;
        frames[k].data = data;
        frames[k].keyFrame = k % 4 == 0;
    }
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_play_fixtures FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    try {
        // Sixteen frames of 100 to 655 bytes, odd and even; key frames 0 and 8.
        const RecordingPlan good;
        files.emplace_back("good.zevr", buildRecording(good));

        // Many frames across many fragments, a key frame every 25, some uncompressed.
        RecordingPlan longer;
        longer.frames = zevr::writer::makeFrames(120, 1471, 25);
        for (std::size_t k = 0; k < longer.frames.size(); k += 7) {
            longer.frames[k].chunkId = "00db";
        }
        longer.microSecPerFrame = 40000;
        longer.prerollMs = 500;
        files.emplace_back("long.zevr", buildRecording(longer));

        RecordingPlan jpeg;
        jpeg.frames = jpegFrames(6);
        files.emplace_back("jpeg.zevr", buildRecording(jpeg));

        RecordingPlan empty;
        empty.frames.clear();
        files.emplace_back("no-frames.zevr", buildRecording(empty));

        // Cut inside the index: 50 of the 120 entries arrive whole.
        RecordingPlan cutIndex = longer;
        cutIndex.truncateAt = buildRecording(longer).size() - 16 * 70 + 5;
        files.emplace_back("cut-index.zevr", buildRecording(cutIndex));

        // The index lacks the last frame's entry.
        RecordingPlan lastMissing;
        lastMissing.indexEntryCount = lastMissing.frames.size() - 1;
        files.emplace_back("last-frame-missing.zevr", buildRecording(lastMissing));

        RecordingPlan oneFrame;
        oneFrame.frames.resize(1);
        files.emplace_back("one-frame.zevr", buildRecording(oneFrame));

        // Larger than the blocks zevr-play reads ahead: frames of many
        // sizes end inside a block and cross from one into the next, and one
        // frame is larger than a block.
        RecordingPlan blocks;
        blocks.frames = zevr::writer::makeFrames(120, 0, 20);
        for (std::size_t k = 0; k < blocks.frames.size(); ++k) {
            blocks.frames[k].length = static_cast<std::uint32_t>(1 + k * 7919 % 20000);
        }
        blocks.frames[60].length = 700001;
        files.emplace_back("blocks.zevr", buildRecording(blocks));

        RecordingPlan badSignature;
        badSignature.signature = "ZVRX";
        files.emplace_back("bad-signature.zevr", buildRecording(badSignature));

        RecordingPlan badIndex;
        badIndex.indexId = "idx2";
        files.emplace_back("bad-index-id.zevr", buildRecording(badIndex));

        RecordingPlan badChunk;
        badChunk.frames[5].chunkId = "01wb";
        files.emplace_back("bad-frame-chunk-id.zevr", buildRecording(badChunk));

        // Cut inside the frames: the index behind them is gone.
        RecordingPlan truncated;
        truncated.truncateAt = zevr::writer::frameChunkOffsets(truncated)[6] + 40;
        files.emplace_back("truncated.zevr", buildRecording(truncated));

        // Cut inside the main header.
        RecordingPlan truncatedHeader;
        truncatedHeader.truncateAt = 60;
        files.emplace_back("truncated-header.zevr", buildRecording(truncatedHeader));

        // The index claims frame 15 runs to the end of the file, so frame 16
        // is read where the file has no byte left.
        RecordingPlan pastEnd;
        pastEnd.frames.push_back(FramePlan{});
        pastEnd.frames.back().length = 50;
        pastEnd.frames[15].indexLength = 100000;
        files.emplace_back("read-past-end.zevr", buildRecording(pastEnd));

        const std::string text = "This is a plain text file, not a recording.\n";
        std::vector<std::uint8_t> notRecording(text.begin(), text.end());
        notRecording.resize(4096, '.');
        files.emplace_back("not-a-recording.zevr", notRecording);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_play_fixtures: %s\n", e.what());
        return 1;
    }
    for (const auto& [name, bytes] : files) {
        if (!writeFile(folder + "/" + name, bytes)) {
            std::fprintf(stderr, "make_play_fixtures: cannot write %s/%s\n", folder.c_str(), name.c_str());
            return 1;
        }
    }
    return 0;
}
