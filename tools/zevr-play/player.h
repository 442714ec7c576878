// One playing of one recording with one component: the host's objects wired
// together and the exchange with the component, from RMACreateInstance to
// its last Release. The player makes each request from its event loop once
// the answer to the one before has come, checks and reassembles every packet,
// and tells an observer everything that happens, in order.
//
// The module must stay loaded until play() has returned.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "error_sink.h"
#include "event_loop.h"
#include "format_response.h"
#include "host/fragment_checker.h"
#include "host_context.h"
#include "native_file.h"
#include "player_observer.h"
#include "pooled_class_factory.h"
#include "real_file_object.h"
#include "rma/entry.h"
#include "rma/file_format.h"
#include "rma/plugin.h"
#include "rma/ref_ptr.h"
#include "stream_end_check.h"

namespace zevr::player {

// Steers a playing from inside it, for a host that shows what it plays:
// asked what comes next whenever the seeks asked for (at the start, or by
// the control itself) have been made, after every packet, and when the
// stream ends. A seek it asks for is made as those at the start are.
class PlayControl {
public:
    struct Next {
        enum class Kind { Packet, Seek, Stop };
        Kind kind = Kind::Packet;
        rma::UINT32 time = 0;  // for Seek
    };
    static Next nextPacket() { return {}; }
    static Next seekTo(rma::UINT32 time) { return {Next::Kind::Seek, time}; }
    static Next stopPlaying() { return {Next::Kind::Stop, 0}; }

    virtual ~PlayControl() = default;
    virtual Next afterSeeks() { return nextPacket(); }
    virtual Next afterPacket() { return nextPacket(); }
    // Packet here asks for the next packet, which ends the stream again.
    virtual Next afterStreamDone() { return stopPlaying(); }
};

struct PlayOptions {
    // Each made after the stream header and before the first packet, in order.
    std::vector<rma::UINT32> seeks;
    std::optional<std::size_t> maxPackets;
    RealFileObject::Delivery delivery = RealFileObject::Delivery::Deferred;
    RealFileObject::Reading reading = RealFileObject::Reading::Ahead;
    // Whether anything uses the reassembled frames' bytes (frame files,
    // decoding). Without it every fragment is checked all the same, but no
    // frame byte is copied, and the observer's frames carry only their size.
    bool framesWanted = false;
    PlayControl* control = nullptr;  // none: the stream is played to its end once
    // Set to non-zero by a signal handler to end the playing: looked at
    // between one packet and the next, after the seeks and at the stream's
    // end, before the control is asked. Unlike a control, it leaves the
    // packets within a frame on their path without a call.
    const volatile std::sig_atomic_t* interruption = nullptr;
};

struct PlayOutcome {
    // The component could not be set up: no component, or one without the
    // plug-in or file-format interface. Nothing else is meaningful then.
    std::optional<std::string> setupError;
    bool streamDone = false;        // the stream ended with StreamDone during playback
    bool stoppedAtLimit = false;    // maxPackets packets arrived
    bool stoppedByControl = false;  // the PlayControl ended the playing
    bool failedAnswer = false;      // an answer carried a failure status
    // The stream ended before the time its stream header announces.
    std::optional<EarlyEnd> earlyEnd;
    std::size_t packets = 0;
    std::size_t packetBytes = 0;
    std::size_t frames = 0;
    std::size_t frameBytes = 0;
    std::size_t errorReports = 0;
    std::size_t fragmentFaults = 0;
    std::size_t hostErrors = 0;
};

class Player final : private host::FormatAnswers {
public:
    Player(RMACreateInstanceFunction entry, NativeFile& file, PlayerObserver& observer);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    ~Player() override;

    PlayOutcome play(const PlayOptions& options);

private:
    // The response hands the component's answers to the private ones below.
    friend class host::FormatResponder<FormatResponseIdentity, Player>;

    enum class Request { None, InitFileFormat, FileHeader, StreamHeader, Seek, Packet };

    bool setUp();
    void tearDown() noexcept;
    void runLoop();
    // A request scheduled while nothing is queued is the loop's very next
    // work, and anything posted after it comes after it: the loop makes it at
    // once, without a round through the queue. Behind queued work it waits
    // its turn.
    [[gnu::always_inline]] void schedule(Request next) {
        next_ = next;
        if (!requestDue_ && loop_.idle()) {
            requestDue_ = true;
            return;
        }
        postStep();
    }
    [[gnu::noinline]] void postStep() { loop_.post(&Player::step, this); }
    static void step(void* self);
    void makeRequest(Request request);
    void makePacketRequest() {
        awaiting_ = Request::Packet;
        const rma::PN_RESULT result = format_->GetPacket(0);
        if (result != rma::PNR_OK && awaiting_ == Request::Packet) {
            refused(Request::Packet, result);
        }
    }
    void refused(Request request, rma::PN_RESULT result);
    void nextSeek();
    // Follows the control's choice; false when the next packet is to be asked for.
    bool steer(PlayControl::Next next);
    bool interrupted() const noexcept {
        return options_.interruption != nullptr && *options_.interruption != 0;
    }
    // Ends the playing when interrupted; true when it has ended, for that
    // or any other reason.
    bool stopIfInterrupted() noexcept {
        if (interrupted()) [[unlikely]] {
            stopped_ = true;
        }
        return stopped_;
    }
    void answered() noexcept {
        awaiting_ = Request::None;
        operationsAtAnswer_ = fileObject_.operations();
    }
    void countPacket(std::size_t bytes) noexcept {
        ++outcome_.packets;
        outcome_.packetBytes += bytes;
    }
    // A packet taken without a call: the loop makes the next request
    // directly, as schedule() would, without posting anything.
    void nextPacketDue() noexcept {
        answered();
        next_ = Request::Packet;
        requestDue_ = true;
    }
    bool expect(Request request, const char* answer);
    void hostError(const std::string& text);
    Header readHeader(rma::PN_RESULT status, rma::IRMAValues* values);
    void checkLeaks();

    void initDone(rma::PN_RESULT status) override;
    void packetReady(rma::PN_RESULT status, rma::IRMAPacket* packet) override;
    // A packet while nothing but the check wants it, one within a frame
    // taken without a call; false, with nothing changed, for any other.
    bool plainPacket(rma::PN_RESULT status, rma::IRMAPacket* packet);
    [[gnu::noinline]] void edgePacket(std::span<const std::uint8_t> payload, rma::UINT32 time);
    [[gnu::noinline]] void anyPacketReady(rma::PN_RESULT status, rma::IRMAPacket* packet);
    // plainLast_ again, after a change of the limits or of packetsAtSeek_.
    void limitsMoved() noexcept;
    // packetReady's rarer parts, out of its way.
    [[gnu::noinline]] void foreignPacket(rma::IRMAPacket* packet);
    [[gnu::noinline]] void failedPacket(rma::PN_RESULT status);
    [[gnu::noinline]] const FrameView* observedPacket(const PooledPacket& packet,
                                                      std::span<const std::uint8_t> payload);
    [[gnu::noinline]] void frameDone(const FrameView& frame);
    void seekDone(rma::PN_RESULT status) override;
    void fileHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) override;
    void streamHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) override;
    void streamDone(rma::UINT16 stream) override;
    void failed(const char* what) noexcept override;

    RMACreateInstanceFunction entry_;
    NativeFile& file_;
    PlayerObserver& observer_;
    PlayOptions options_;
    PlayOutcome outcome_;

    // Declared before the component's references: they outlive them.
    PooledClassFactory factory_;
    ErrorSink sink_;
    HostContext context_;
    FormatResponseTo<Player> response_;
    EventLoop loop_;
    RealFileObject fileObject_;
    host::FragmentChecker checker_;
    StreamEndCheck streamEnd_;

    rma::RefPtr<rma::IUnknown> component_;
    rma::RefPtr<rma::IRMAPlugin> plugin_;
    rma::RefPtr<rma::IRMAFileFormatObject> format_;

    Request awaiting_ = Request::None;  // whose answer is due
    Request next_ = Request::None;      // the request the loop makes next
    std::size_t seekIndex_ = 0;
    std::size_t packetsAtSeek_ = 0;  // outcome_.packets at the last seek
    std::size_t operationsAtAnswer_ = 0;
    // options_.maxPackets, or no limit; the most packets a playing from the
    // last seek can honestly bring (one per byte of the file).
    std::size_t packetLimit_ = 0;
    std::uint64_t packetCeiling_ = 0;
    // The last packet count that stays within both, for plainPacket.
    std::size_t plainLast_ = 0;
    bool stopped_ = false;
    bool requestDue_ = false;     // next_ is to be made before any queued work
    bool observePackets_ = true;  // the observer wants packet() and frame()
    bool plainPackets_ = false;   // neither the observer nor a control wants each packet
};

}  // namespace zevr::player
