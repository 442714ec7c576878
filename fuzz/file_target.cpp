// Fuzz target: a hostile file. The input is a 32-byte block of choices (see
// file_case.h) and then the recording's bytes. A well-behaved host plays it
// from InitFileFormat to StreamDone with the chosen seeks, then closes and
// lets go; WatchedPlay checks every step.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/file_case.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/watched_play.h"

namespace {

using zevr::fuzz::check;
using EventKind = zevr::host::FormatResponse::EventKind;

// Enough for every frame of any input libFuzzer is allowed to make here, and
// a bound on the run whatever the input.
constexpr std::size_t kMaxPacketRequests = 4096;
constexpr unsigned kMaxAnswerNesting = 64;

class FilePlay {
public:
    FilePlay(const zevr::fuzz::FileCase& fileCase, std::vector<std::uint8_t> file)
        : case_(fileCase), play_(std::move(file), hostOptions(fileCase)) {
        for (const auto& fault : case_.faults) {
            play_.host().file().addFault(fault);
            silent_ = silent_ || zevr::fuzz::silences(fault);
        }
        if (case_.failingFactoryCall != 0) {
            play_.host().factory().failCall(case_.failingFactoryCall);
        }
        if (case_.reentrant) {
            play_.inside = [this](const zevr::host::FormatResponse::Event& event) {
                if (event.kind == EventKind::PacketReady && play_.answerDepth() < kMaxAnswerNesting &&
                    requests_ < kMaxPacketRequests) {
                    ++requests_;
                    play_.getPacket(0);
                }
            };
        }
    }

    void run() {
        play_.initPlugin(play_.host().contextUnknown());
        play_.initFileFormat(true, true);
        settle("InitFileFormat");
        play_.getFileHeader();
        settle("GetFileHeader");
        play_.getStreamHeader(0);
        settle("GetStreamHeader");
        playPackets();
        settle("the last request");
        if (case_.closeFirst) {
            play_.close();
        }
        play_.finish();
    }

private:
    static zevr::host::HostOptions hostOptions(const zevr::fuzz::FileCase& fileCase) {
        zevr::host::HostOptions options;
        options.mode = fileCase.deferred ? zevr::host::MemoryFileObject::Mode::Deferred
                                         : zevr::host::MemoryFileObject::Mode::Immediate;
        options.offerSink = fileCase.offerSink;
        options.offerFactory = fileCase.offerFactory;
        return options;
    }

    // Every completion delivered; unless a fault keeps back one that the file
    // object owes, every accepted request has had its answer by then:
    // nothing hangs, also where a call failed without completing.
    void settle(const char* after) {
        play_.host().file().pumpAll();
        if (!silent_) {
            check(play_.account().waiting() == 0,
                  std::string("unanswered after ") + after + ": " + play_.account().describeWaiting());
        }
    }

    void playPackets() {
        const auto& events = play_.host().response().events();
        std::size_t nextSeek = 0;
        bool ended = false;
        while (requests_ < kMaxPacketRequests) {
            while (nextSeek < case_.seeks.size() && (ended || case_.seeks[nextSeek].atRequest <= requests_)) {
                play_.seek(case_.seeks[nextSeek].time);
                settle("Seek");
                ++nextSeek;
                ended = false;
            }
            if (ended) {
                return;
            }
            const std::size_t before = events.size();
            ++requests_;
            const rma::PN_RESULT result = play_.getPacket(0);
            settle("GetPacket");
            if (result != rma::PNR_OK || events.size() == before) {
                if (nextSeek == case_.seeks.size()) {
                    return;
                }
                ended = true;
                continue;
            }
            ended = events.back().kind == EventKind::StreamDone;
        }
    }

    zevr::fuzz::FileCase case_;
    zevr::fuzz::WatchedPlay play_;
    bool silent_ = false;
    std::size_t requests_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zevr::fuzz::FuzzInput input({data, size});
    const zevr::fuzz::FileCase fileCase = zevr::fuzz::decodeFileCase(input.take(zevr::fuzz::kFileCaseSize));
    const auto rest = input.rest();
    FilePlay(fileCase, std::vector<std::uint8_t>(rest.begin(), rest.end())).run();
    return 0;
}
