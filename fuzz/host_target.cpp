// Fuzz target: a hostile host. The input is a program of host actions on a
// valid recording: any request, any completion (also unasked, repeated,
// stale or with a failing status, with buffers of any size), seeks, Close
// and the last Release, in any order, also from inside the component's
// answers. WatchedPlay checks every step; while the host has done nothing
// that could misplace the file, every frame must also carry the recording's
// own bytes and time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/host_recordings.h"
#include "fuzz/trace.h"
#include "fuzz/watched_play.h"
#include "host/buffer.h"
#include "zevr/writer/layout.h"

namespace {

using zevr::fuzz::check;
using zevr::host::FormatResponse;
using EventKind = FormatResponse::EventKind;
using Mode = zevr::host::MemoryFileObject::Mode;

constexpr std::size_t kMaxActions = 4096;
constexpr unsigned kMaxNesting = 8;
constexpr std::uint8_t kInsideNextAnswer = 0x80;
// A fake frame read whose payload needs more than 65,535 fragments.
constexpr std::uint32_t kHugeRead = zevr::writer::layout::kMaxFramePayload + 8 + 2;

enum class Action : std::uint8_t {
    FileHeader,
    StreamHeader,
    StreamHeaderAny,
    Packet,
    PacketAny,
    SeekFrameTime,
    SeekAnyTime,
    Close,
    InitPlugin,
    InitPluginOther,
    Open,
    OpenOther,
    PumpOne,
    PumpAll,
    DropQueued,
    ToggleMode,
    DropNextCompletion,
    FakeInitDone,
    FakeSeekDone,
    FakeReadDone,
    FakeCloseOrWriteDone,
    FailFactory,
    AddReference,
    DropReference,
    LastRelease,
    PlayOn,
    Count,
};

constexpr rma::PN_RESULT kStatuses[] = {rma::PNR_OK, rma::PNR_INVALID_FILE, rma::PNR_UNEXPECTED};

class HostProgram {
public:
    HostProgram(zevr::fuzz::FuzzInput& input, std::uint8_t setup)
        : input_(input),
          recording_(zevr::fuzz::hostRecording(setup & 1u)),
          play_(recording_.bytes, options(setup)),
          pumpAfterRelease_((setup & 8u) != 0) {
        bareContext_ = play_.host().ledger().make<zevr::host::Context>(
            zevr::host::Origin::Host, "context without factory", nullptr, &play_.host().sink());
        play_.inside = [this](const FormatResponse::Event& event) { inside(event); };
        play_.rules().onFrame = [this](const zevr::host::AssembledFrame& frame) { checkFrame(frame); };
    }

    void run() {
        while (!input_.empty() && actions_ < kMaxActions) {
            const std::uint8_t op = input_.u8();
            if ((op & kInsideNextAnswer) != 0) {
                if (queued_.size() < 64) {
                    queued_.push_back(op);
                }
                continue;
            }
            perform(op);
        }
        play_.inside = nullptr;
        checkNothingLeftWaiting();
        if (play_.holding()) {
            play_.releaseAll();
        }
        if (pumpAfterRelease_) {
            play_.host().file().pumpAll(10000);
        }
        bareContext_->Release();
        play_.finish();
    }

private:
    static zevr::host::HostOptions options(std::uint8_t setup) {
        zevr::host::HostOptions result;
        result.mode = (setup & 2u) != 0 ? Mode::Deferred : Mode::Immediate;
        result.offerSink = (setup & 4u) == 0;
        return result;
    }

    rma::PN_RESULT status() {
        const std::uint8_t choice = input_.u8();
        return choice < 3 ? kStatuses[choice] : (choice < 8 ? kStatuses[choice % 3] : input_.u32());
    }

    // Actions queued for inside an answer run one per answer, not too deep.
    void inside(const FormatResponse::Event& event) {
        follow(event);
        if (!queued_.empty() && play_.answerDepth() <= kMaxNesting && actions_ < kMaxActions) {
            const std::uint8_t op = queued_.front();
            queued_.pop_front();
            perform(op);
        }
    }

    void perform(std::uint8_t op) {
        ++actions_;
        const auto action = static_cast<Action>((op & 0x7fu) % static_cast<unsigned>(Action::Count));
        zevr::fuzz::trace("%*saction %u%s", static_cast<int>(2 * play_.answerDepth()), "",
                          static_cast<unsigned>(action),
                          play_.answerDepth() > 0 ? " (inside an answer)" : "");
        auto& file = play_.host().file();
        switch (action) {
            case Action::FileHeader: moving([&] { return play_.getFileHeader(); }); break;
            case Action::StreamHeader: moving([&] { return play_.getStreamHeader(0); }); break;
            case Action::StreamHeaderAny: {
                const auto stream = static_cast<rma::UINT16>(input_.u8() % 3);
                moving([&] { return play_.getStreamHeader(stream); });
                break;
            }
            case Action::Packet: requestPacket(0); break;
            case Action::PacketAny: requestPacket(input_.u8() % 3); break;
            case Action::SeekFrameTime: {
                const rma::UINT32 frame = input_.u8() % 20u;
                seekTo(recording_.framePeriod * frame + input_.u8() % 70u);
                break;
            }
            case Action::SeekAnyTime: seekTo(input_.u32()); break;
            case Action::Close:
                misplaced_ = true;
                withheld_ = true;
                play_.close();
                break;
            case Action::InitPlugin: play_.initPlugin(play_.host().contextUnknown()); break;
            case Action::InitPluginOther:
                withheld_ = true;  // the services of work under way may go
                play_.initPlugin(input_.u8() % 2 == 0 ? nullptr : bareContext_);
                break;
            case Action::Open:
                misplaced_ = true;
                play_.initFileFormat(true, true);
                break;
            case Action::OpenOther: {
                const std::uint8_t choice = input_.u8();
                misplaced_ = true;
                withheld_ = true;  // without a response or a file object nothing can answer
                play_.initFileFormat((choice & 1u) != 0, (choice & 2u) != 0);
                break;
            }
            case Action::PumpOne: file.pump(); break;
            case Action::PumpAll: file.pumpAll(10000); break;
            case Action::DropQueued:
                suspect_ = true;
                file.discardPending();
                break;
            case Action::ToggleMode:
                // Completing at once while completions are queued answers
                // later calls before earlier ones; completions carry nothing
                // that tells them apart, so from then on no reader can know
                // which read a frame's bytes came from.
                if (file.mode() == Mode::Deferred && file.pending() > 0) {
                    suspect_ = true;
                }
                file.setMode(file.mode() == Mode::Immediate ? Mode::Deferred : Mode::Immediate);
                break;
            case Action::DropNextCompletion: {
                const std::uint8_t choice = input_.u8();
                zevr::host::MemoryFileObject::Fault fault;
                fault.op = choice % 2 == 0 ? zevr::host::MemoryFileObject::Op::Read
                                           : zevr::host::MemoryFileObject::Op::Seek;
                // The next call of that kind.
                fault.nth = 1 + static_cast<unsigned>(
                                    std::count_if(file.calls().begin(), file.calls().end(),
                                                  [&](const auto& call) { return call.op == *fault.op; }));
                if ((choice & 4u) != 0) {
                    // The call fails and never completes: the component takes it as
                    // completed with that failure, so every request is still
                    // answered. A failed seek leaves the file where it was, so what
                    // is read afterwards is not vouched for.
                    fault.action = zevr::host::MemoryFileObject::FaultAction::RefuseCall;
                    fault.status = (choice & 8u) != 0 ? rma::PNR_UNEXPECTED : rma::PNR_INVALID_FILE;
                    unverified_ = true;
                } else {
                    suspect_ = true;
                    fault.action = zevr::host::MemoryFileObject::FaultAction::NoCompletion;
                }
                file.addFault(fault);
                break;
            }
            case Action::FakeInitDone:
                suspect_ = true;
                play_.initDone(status());
                break;
            case Action::FakeSeekDone:
                suspect_ = true;
                play_.seekDone(status());
                break;
            case Action::FakeReadDone: fakeRead(); break;
            case Action::FakeCloseOrWriteDone:
                if (input_.u8() % 2 == 0) {
                    play_.closeDone(status());
                } else {
                    play_.writeDone(status());
                }
                break;
            case Action::FailFactory:
                play_.host().factory().failCall(play_.host().factory().callCount() + 1 + input_.u8() % 4u);
                break;
            case Action::AddReference: play_.addReference(input_.u8()); break;
            case Action::DropReference: play_.dropReference(); break;
            case Action::LastRelease: play_.releaseAll(); break;
            case Action::PlayOn: playOn(1 + input_.u8() % 64u); break;
            case Action::Count: break;
        }
    }

    // A request that moves the file: the frames are not trusted from before
    // the call, since its answer may come inside it, unless it is refused
    // and so changes nothing.
    template <class Call>
    rma::PN_RESULT moving(Call call) {
        const bool before = misplaced_;
        misplaced_ = true;
        const rma::PN_RESULT result = call();
        if (result != rma::PNR_OK) {
            misplaced_ = before;
        }
        return result;
    }
    void seekTo(rma::UINT32 time) {
        const bool before = seeked_;
        seeked_ = true;
        if (moving([&] { return play_.seek(time); }) != rma::PNR_OK) {
            seeked_ = before;
        }
    }
    // A packet request may move the frame number on, inside the call.
    rma::PN_RESULT requestPacket(rma::UINT16 stream) {
        const bool before = packetsAsked_;
        packetsAsked_ = true;
        const rma::PN_RESULT result = play_.getPacket(stream);
        if (result != rma::PNR_OK) {
            packetsAsked_ = before;
        }
        return result;
    }

    // At the end of the input every request the host made has had its
    // answer, unless the host itself kept a completion back, made or dropped
    // completions, or took away what the component answers with. Completions
    // still queued are delivered first, except where the input asks for them
    // to come after the last Release.
    void checkNothingLeftWaiting() {
        if (!play_.holding() || suspect_ || withheld_) {
            return;
        }
        auto& file = play_.host().file();
        if (!pumpAfterRelease_) {
            file.pumpAll(10000);
        }
        if (file.pending() == 0) {
            check(play_.account().waiting() == 0,
                  "a request is left waiting at the end: " + play_.account().describeWaiting());
        }
    }

    // A frame read's bytes are known only while the file stands where the
    // component believes it does.
    void follow(const FormatResponse::Event& event) {
        if (event.kind == EventKind::SeekDone && event.status == rma::PNR_OK) {
            misplaced_ = false;
        }
        if (event.kind == EventKind::StreamHeaderReady && event.status == rma::PNR_OK && !packetsAsked_ &&
            !seeked_) {
            misplaced_ = false;
        }
    }

    void checkFrame(const zevr::host::AssembledFrame& frame) {
        if (suspect_ || misplaced_ || unverified_) {
            return;
        }
        const auto& plan = recording_.plan;
        check(frame.frameNumber < plan.frames.size(),
              "frame " + std::to_string(frame.frameNumber) + " is not in the recording");
        const std::uint32_t offset = recording_.chunkOffsets[frame.frameNumber];
        const auto data = zevr::writer::frameData(plan.frames[frame.frameNumber], frame.frameNumber);
        const std::size_t payload = data.size() + (data.size() & 1u);
        const auto begin = recording_.bytes.begin() + offset + 8;
        check(frame.bytes.size() == payload && std::equal(frame.bytes.begin(), frame.bytes.end(), begin),
              "frame " + std::to_string(frame.frameNumber) + " does not carry its chunk's bytes");
        check(frame.uncompressed == (plan.frames[frame.frameNumber].chunkId == zevr::writer::FourCC("00db")),
              "frame " + std::to_string(frame.frameNumber) + " has the wrong compression flag");
        check(frame.time == frame.frameNumber * recording_.framePeriod,
              "frame " + std::to_string(frame.frameNumber) + " at " + std::to_string(frame.time) + " ms");
    }

    // A completion the file object never made: a null buffer, a piece of the
    // recording from anywhere, or bytes from the input, of any length.
    void fakeRead() {
        suspect_ = true;
        const rma::PN_RESULT readStatus = status();
        const std::uint8_t kind = input_.u8();
        const auto& bytes = recording_.bytes;
        std::vector<std::uint8_t> content;
        if (kind % 4 == 3) {
            const auto raw = input_.take(input_.u8());
            content.assign(raw.begin(), raw.end());
        } else if (kind % 4 != 0) {
            const std::uint8_t at = input_.u8();
            std::size_t offset = play_.host().file().position();
            if (kind % 4 == 2) {
                offset = recording_.chunkOffsets[at % recording_.chunkOffsets.size()];
            } else if (at >= 128) {
                offset = static_cast<std::size_t>(at - 128) * 64;
            }
            const std::uint8_t lengthChoice = input_.u8();
            std::size_t length = 0;
            switch (lengthChoice % 8) {
                case 0: length = 8; break;
                case 1: length = 88; break;
                case 2: length = 1960; break;
                case 3: length = 8 + 490; break;
                case 4: length = input_.u16(); break;
                case 5: length = 0; break;
                case 6: length = 7; break;
                case 7: length = 1; break;
            }
            if (lengthChoice == 255 && !hugeMade_) {
                hugeMade_ = true;
                content.assign(kHugeRead, 0);
                std::copy_n("00dc", 4, content.begin());
            } else {
                offset = std::min(offset, bytes.size());
                length = std::min(length, bytes.size() - offset);
                content.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                               bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
            }
        }
        rma::RefPtr<rma::IRMABuffer> buffer;
        if (kind % 4 != 0) {
            buffer = rma::RefPtr<rma::IRMABuffer>::adopt(play_.host().ledger().make<zevr::host::Buffer>(
                zevr::host::Origin::Host, "fake read", std::span<const std::uint8_t>(content)));
        }
        play_.readDone(readStatus, buffer.get());
    }

    // GetPacket and its completions until the stream ends, as a player would.
    void playOn(unsigned requests) {
        const auto& events = play_.host().response().events();
        for (unsigned i = 0; i < requests && play_.holding(); ++i) {
            const std::size_t before = events.size();
            const rma::PN_RESULT result = requestPacket(0);
            play_.host().file().pumpAll(10000);
            if (result != rma::PNR_OK || events.size() == before ||
                events.back().kind == EventKind::StreamDone) {
                return;
            }
        }
    }

    zevr::fuzz::FuzzInput& input_;
    const zevr::fuzz::HostRecording& recording_;
    zevr::fuzz::WatchedPlay play_;
    zevr::host::Context* bareContext_ = nullptr;
    bool pumpAfterRelease_ = false;
    std::deque<std::uint8_t> queued_;
    std::size_t actions_ = 0;
    bool suspect_ = false;     // the host has made or dropped a completion
    bool withheld_ = false;    // the host has closed, or changed the services or the file object
    bool unverified_ = false;  // a file call was refused, so the file may stand anywhere
    bool misplaced_ = true;    // the file is not known to stand at the next frame
    bool packetsAsked_ = false;
    bool seeked_ = false;
    bool hugeMade_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zevr::fuzz::FuzzInput input({data, size});
    const std::uint8_t setup = input.u8();
    HostProgram(input, setup).run();
    return 0;
}
