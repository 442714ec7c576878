// Writes the seed corpora of both fuzz targets from the recording writer's
// fixtures: `zevr-fuzz-seeds <folder>` fills <folder>/file and <folder>/host.
// The seeds are kept in fuzz/corpus; run this again when the input formats
// of the targets change.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/file_case.h"
#include "zevr/writer/recording_builder.h"

namespace {

using zevr::fuzz::FileCase;
using zevr::host::MemoryFileObject;
using zevr::writer::RecordingPlan;

// An earlier seed of the same name is cut to nothing first, so a shorter new one leaves no old
// bytes at its end.
void save(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each plan starts from the defaults and changes a few fields. The name becomes the first part of
// the file name in main(), so it has to be unique. The plans that index into frames need a default
// plan of at least nine frames, as frames[8] is the highest one touched.
std::vector<std::pair<std::string, RecordingPlan>> recordings() {
    std::vector<std::pair<std::string, RecordingPlan>> plans;
    plans.emplace_back("default", RecordingPlan{});
    RecordingPlan mixed;
    mixed.frames = zevr::writer::makeFrames(6, 0, 2);
    // The loop reads one length for each frame, so this table needs at least as many entries as
    // makeFrames() returns frames.
    const std::uint32_t lengths[] = {1, 0, 490, 491, 1000, 0};
    for (std::size_t k = 0; k < mixed.frames.size(); ++k) {
        mixed.frames[k].length = lengths[k];
        // Frames 1, 3 and 5 take the other chunk id, so with the lengths above it falls on 0, 491
        // and 0, while 1, 490 and 1000 keep the default id.
        if (k % 2 == 1) {
            mixed.frames[k].chunkId = "00db";
        }
    }
    plans.emplace_back("mixed", mixed);
    RecordingPlan empty;
    empty.frames = zevr::writer::makeFrames(40, 0, 10);
    plans.emplace_back("empty-frames", empty);
    RecordingPlan none;
    none.frames.clear();
    plans.emplace_back("no-frames", none);
    RecordingPlan shortIndex;
    shortIndex.indexEntryCount = 9;
    plans.emplace_back("short-index", shortIndex);
    RecordingPlan oddIndex;
    // Comes to 257, which is odd and no multiple of 16.
    oddIndex.indexSizeOverride = 16 * 16 + 1;
    oddIndex.trailer = {0};
    plans.emplace_back("odd-index", oddIndex);
    RecordingPlan zeroPeriod;
    zeroPeriod.microSecPerFrame = 999;
    plans.emplace_back("zero-period", zeroPeriod);
    RecordingPlan manyFrames;
    manyFrames.totalFramesOverride = 0xFFFFFFFFu;
    plans.emplace_back("frame-count-max", manyFrames);
    RecordingPlan hugeChunk;
    // Only indexLength changes; the frame's length field keeps its default.
    hugeChunk.frames[3].indexLength = 32112151;
    plans.emplace_back("huge-chunk", hugeChunk);
    RecordingPlan badChunk;
    badChunk.frames[2].chunkId = "01wb";
    plans.emplace_back("bad-chunk-id", badChunk);
    RecordingPlan badIndex;
    badIndex.indexId = "idx2";
    plans.emplace_back("bad-index-id", badIndex);
    RecordingPlan wrongOffsets;
    // Lies 16 below 2^32, so adding 16 or more to it in 32 bits wraps round to a small number.
    wrongOffsets.frames[8].indexOffset = 0xFFFFFFF0u;
    plans.emplace_back("wrong-offset", wrongOffsets);
    RecordingPlan cut;
    cut.truncateAt = 3000;
    plans.emplace_back("cut-in-frames", cut);
    RecordingPlan moviSize;
    moviSize.moviSizeOverride = 0xFFFFFFFFu;
    plans.emplace_back("movi-size-max", moviSize);
    RecordingPlan signature;
    signature.signature = "zvr ";
    plans.emplace_back("bad-signature", signature);
    return plans;
}

// The plain case has to stay first, because main() pairs every recording with index 0 and takes
// turns over the others. At least one further case must remain, since main() divides by
// cases.size() - 1. The names become the second part of the file names.
std::vector<std::pair<std::string, FileCase>> fileCases() {
    std::vector<std::pair<std::string, FileCase>> cases;
    cases.emplace_back("plain", FileCase{});
    FileCase deferred;
    deferred.deferred = true;
    deferred.seeks = {{4, 500}, {10, 0}};
    cases.emplace_back("deferred-seeks", deferred);
    FileCase reentrant;
    reentrant.reentrant = true;
    reentrant.offerSink = false;
    reentrant.seeks = {{0, 1000000}};
    cases.emplace_back("reentrant", reentrant);
    FileCase faults;
    // One fault pairs a short read with PNR_OK, the other a failed seek with PNR_INVALID_FILE, so
    // both a good and a bad status are covered.
    faults.faults = {
        {MemoryFileObject::Op::Read, 3, MemoryFileObject::FaultAction::ShortRead, rma::PNR_OK, 4},
        {MemoryFileObject::Op::Seek, 0, MemoryFileObject::FaultAction::FailStatus, rma::PNR_INVALID_FILE, 0}};
    faults.seeks = {{2, 700}};
    cases.emplace_back("faults", faults);
    FileCase factory;
    factory.failingFactoryCall = 7;
    factory.closeFirst = false;
    cases.emplace_back("factory", factory);
    return cases;
}

// Host programs, as the host target reads them: a setup byte, then actions
// (see host_target.cpp for their numbers and arguments).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> hostPrograms() {
    // These numbers are written into the seeds as bytes, so they must agree with what the host
    // target decodes. Inside is a flag bit added to an action, not an action of its own: Packet |
    // Inside is 0x83.
    enum : std::uint8_t {
        FileHeader = 0,
        StreamHeader = 1,
        Packet = 3,
        SeekFrameTime = 5,
        Close = 7,
        InitPlugin = 8,
        Open = 10,
        PumpOne = 12,
        PumpAll = 13,
        FakeSeekDone = 18,
        FakeReadDone = 19,
        LastRelease = 24,
        PlayOn = 25,
        Inside = 0x80,
    };
    // Goes in front of every program, so each action list below starts after the file header and
    // the stream header have been requested and pumped.
    const std::vector<std::uint8_t> open = {InitPlugin, Open,         PumpAll, FileHeader,
                                            PumpAll,    StreamHeader, PumpAll};
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> programs;
    // Joins the setup byte, the seven shared bytes and the actions. The program "play" becomes the
    // twelve bytes 0, 8, 10, 13, 0, 13, 1, 13, 25, 63, 7, 24.
    auto program = [&](std::string name, std::uint8_t setup, std::vector<std::uint8_t> actions) {
        std::vector<std::uint8_t> bytes = {setup};
        bytes.insert(bytes.end(), open.begin(), open.end());
        bytes.insert(bytes.end(), actions.begin(), actions.end());
        programs.emplace_back(std::move(name), std::move(bytes));
    };
    // The plain numbers in these lists are argument bytes of the action before them, such as the
    // 63 after PlayOn.
    program("play", 0, {PlayOn, 63, Close, LastRelease});
    program("play-deferred", 2, {PlayOn, 63, SeekFrameTime, 9, 3, PumpAll, PlayOn, 63, Close, LastRelease});
    program("seek-mid-frame", 1, {PlayOn, 5, SeekFrameTime, 4, 0, PumpAll, Packet, PumpAll, PlayOn, 63});
    // The or gives an int, which the braces accept for a byte only because it is a constant that
    // fits.
    program("nested", 0,
            {Packet | Inside, Packet | Inside, Packet | Inside, Packet, PlayOn, 20, LastRelease});
    program("release-inside", 2, {LastRelease | Inside, Packet, PumpAll, PumpAll});
    program("stale-completions", 2,
            {Packet, FakeReadDone, 0, 2, 3, 0, PumpOne, FakeSeekDone, 0, Packet, PumpAll, PlayOn, 10});
    // No pump stands between Packet and Close, and the program then opens again and asks for the
    // file header once more.
    program("close-pending", 2, {Packet, Close, PumpAll, Open, PumpAll, FileHeader, PumpAll, LastRelease});
    return programs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    // Folders that already exist are accepted. A second run replaces seeds of the same name but
    // leaves others in place, such as those of a seed since renamed.
    std::filesystem::create_directories(root / "file");
    std::filesystem::create_directories(root / "host");
    std::size_t written = 0;
    const auto cases = fileCases();
    // Advances once per recording. With five cases, caseIndex++ % 4 runs 0, 1, 2, 3, 0 and the
    // picks are 1, 2, 3, 4, 1, so the further case is never the plain one again. The first
    // recording gives default.plain.bin and default.deferred-seeks.bin.
    std::size_t caseIndex = 0;
    for (const auto& [name, plan] : recordings()) {
        const std::vector<std::uint8_t> recording = zevr::writer::buildRecording(plan);
        // Every recording with the plain case, and each with one further case
        // in turn, so that the corpus stays small.
        for (std::size_t pick : {std::size_t{0}, 1 + caseIndex++ % (cases.size() - 1)}) {
            const auto block = zevr::fuzz::encodeFileCase(cases[pick].second);
            // The encoded case comes first, and the recording takes up the rest of the input.
            std::vector<std::uint8_t> input(block.begin(), block.end());
            input.insert(input.end(), recording.begin(), recording.end());
            save(root / "file" / (name + "." + cases[pick].first + ".bin"), input);
            ++written;
        }
    }
    for (const auto& [name, program] : hostPrograms()) {
        save(root / "host" / (name + ".bin"), program);
        ++written;
    }
    std::printf("%zu seeds written to %s\n", written, root.string().c_str());
    return 0;
}
