/*
 * Plays a file through a file-format component by making one request at a time and checking each
 * answer. play() sets up the component, then runs a loop that makes the request noted in next_ and
 * runs posted work; the component's answers come back through methods such as initDone and
 * packetReady, which pick the following request. The order is init, file header, stream header,
 * seeks, then packets until the stream ends, a limit is met or something stops the run. awaiting_
 * holds the request still unanswered, and by it an answer out of turn is recognised. Faults are
 * counted in outcome_ and passed to the observer.
 */
#include "player.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "pooled_packet.h"
#include "result_text.h"
#include "rma/guids.h"

namespace zevr::player {

namespace {

// A list of the component's texts, ending with an empty entry; bounded, in
// case the end is missing.
std::vector<std::string> textList(const char** list) {
    std::vector<std::string> texts;
    constexpr std::size_t kMaxEntries = 64;
    // Stops at a null list, a null entry, an empty text or after 64 entries, whichever comes
    // first, so a missing end yields at most 64 texts.
    for (std::size_t i = 0; list != nullptr && i < kMaxEntries && list[i] != nullptr && list[i][0] != '\0';
         ++i) {
        texts.emplace_back(list[i]);
    }
    return texts;
}

// Keeps a null pointer apart from an empty text: null gives an empty optional, "" gives a string
// of length 0.
std::optional<std::string> text(const char* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

const char* requestName(int request) {
    // The index is the Request value cast to int, so the names must stay in the order of that
    // enumeration, and a new request needs its name here.
    static constexpr const char* kNames[] = {"nothing",         "InitFileFormat", "GetFileHeader",
                                             "GetStreamHeader", "Seek",           "GetPacket"};
    return kNames[request];
}

}  // namespace

// The callbacks capture this, so the player must stay at its address while they can be called.
// Error reports from the component are counted before the observer hears of them, so the count
// holds even if the observer throws.
Player::Player(RMACreateInstanceFunction entry, NativeFile& file, PlayerObserver& observer)
    : entry_(entry),
      file_(file),
      observer_(observer),
      sink_([this](const ErrorReport& report) {
          ++outcome_.errorReports;
          observer_.errorReport(report);
      }),
      context_(factory_, sink_),
      response_(*this),
      fileObject_(file, factory_, loop_, RealFileObject::Delivery::Deferred),
      checker_([this](const FragmentFault& fault) { observer_.fragmentFault(fault); }) {}

// Covers a play() left by an exception. After a normal play() the component pointers are already
// empty, and tearDown() does not call Close again.
Player::~Player() {
    tearDown();
}

PlayOutcome Player::play(const PlayOptions& options) {
    // A copy, because steer() appends the control's seeks to this list while playing.
    options_ = options;
    outcome_ = {};
    awaiting_ = Request::None;
    next_ = Request::None;
    seekIndex_ = 0;
    packetsAtSeek_ = 0;
    // The file object's count of operations is not reset here, so the loop measures the distance
    // from this mark.
    operationsAtAnswer_ = fileObject_.operations();
    stopped_ = false;
    requestDue_ = false;
    observePackets_ = observer_.wantsPackets();
    // The short path for packets is open only when neither an observer nor a control needs to act
    // on each of them.
    plainPackets_ = !observePackets_ && options.control == nullptr;
    packetLimit_ = options.maxPackets.value_or(std::numeric_limits<std::size_t>::max());
    packetCeiling_ = file_.size() + 16;
    // Must follow the limit, the ceiling and the reset of packetsAtSeek_, from which it derives
    // plainLast_.
    limitsMoved();
    checker_ = host::FragmentChecker([this](const FragmentFault& fault) { observer_.fragmentFault(fault); },
                                     options.framesWanted);
    streamEnd_ = {};
    fileObject_.setDelivery(options.delivery);
    fileObject_.setReading(options.reading);
    if (!setUp()) {
        tearDown();
        return outcome_;
    }
    schedule(Request::InitFileFormat);
    runLoop();
    // The loop ran out of work while a request was still open, so its answer can no longer come. A
    // run that was stopped on purpose or by a fault is not blamed for that.
    if (awaiting_ != Request::None && !stopped_) {
        hostError(std::string("no answer to ") + requestName(static_cast<int>(awaiting_)));
    }
    tearDown();
    // Only after tearDown(), when the component has given up its references; before, ordinary use
    // would look like a leak. Leaks count as host errors and so still reach the returned outcome.
    checkLeaks();
    outcome_.fragmentFaults = checker_.faults();
    return outcome_;
}

bool Player::setUp() {
    if (entry_ == nullptr) {
        outcome_.setupError = "no entry point";
        return false;
    }
    rma::PN_RESULT created = entry_(component_.receive());
    // Success without an object is a failure too, since everything after this uses the component.
    if (created != rma::PNR_OK || !component_) {
        outcome_.setupError = RMA_ENTRY_NAME " failed: " + resultText(created);
        component_.reset();
        return false;
    }
    component_->QueryInterface(rma::IID_IRMAPlugin, plugin_.receiveVoid());
    if (!plugin_) {
        outcome_.setupError = "the component offers no IRMAPlugin";
        return false;
    }
    component_->QueryInterface(rma::IID_IRMAFileFormatObject, format_.receiveVoid());
    if (!format_) {
        outcome_.setupError = "the component offers no IRMAFileFormatObject";
        return false;
    }

    PluginInfo plugin;
    rma::BOOL loadMultiple = rma::kFalse;
    const char* description = nullptr;
    const char* copyright = nullptr;
    const char* moreInfo = nullptr;
    // The status is kept in the report and not acted on: a component that fails here is still
    // initialised.
    plugin.status = plugin_->GetPluginInfo(loadMultiple, description, copyright, moreInfo, plugin.version);
    plugin.loadMultiple = loadMultiple != rma::kFalse;
    plugin.description = text(description);
    plugin.copyright = text(copyright);
    plugin.moreInfo = text(moreInfo);
    observer_.pluginInfo(plugin);

    // The component gets the host's context here, before any file request is made.
    rma::PN_RESULT init = plugin_->InitPlugin(&context_);
    if (init != rma::PNR_OK) {
        hostError("InitPlugin failed: " + resultText(init));
        return false;
    }

    FormatInfo format;
    const char** mimeTypes = nullptr;
    const char** extensions = nullptr;
    const char** openNames = nullptr;
    format.status = format_->GetFileFormatInfo(mimeTypes, extensions, openNames);
    format.mimeTypes = textList(mimeTypes);
    format.extensions = textList(extensions);
    format.openNames = textList(openNames);
    observer_.formatInfo(format);
    return true;
}

void Player::tearDown() noexcept {
    if (format_) {
        // Close comes while the component is still held; the file object and the loop are emptied
        // next, and the references go last. Releasing earlier could leave posted work aimed at an
        // object that is gone.
        format_->Close();
    }
    // Nothing more may reach the component, and nothing of ours keeps it.
    fileObject_.shutdown();
    loop_.clear();
    requestDue_ = false;
    format_.reset();
    plugin_.reset();
    component_.reset();  // the last Release: the component goes
}

void Player::checkLeaks() {
    auto leaked = [this](const char* what, std::size_t count) {
        if (count > 0) {
            hostError(std::to_string(count) + " " + what +
                      " still referenced after the component's last Release");
        }
    };
    leaked("buffers", factory_.buffers().inUse);
    leaked("read-ahead blocks", factory_.blocks().inUse);
    leaked("packets", factory_.packets().inUse);
    leaked("property sets", factory_.values().inUse);
    // Each holds only the host's own creation reference when all is given back.
    auto extra = [](rma::UINT32 references) { return references > 1 ? std::size_t{references - 1} : 0; };
    leaked("references on the class factory", extra(factory_.references()));
    leaked("references on the error sink", extra(sink_.references()));
    leaked("references on the format response", extra(response_.references()));
    leaked("references on the file object", extra(fileObject_.references()));
    const std::size_t overReleases = factory_.overReleases() + sink_.overReleases() +
                                     response_.overReleases() + fileObject_.overReleases() +
                                     context_.overReleases();
    if (overReleases > 0) {
        hostError(std::to_string(overReleases) + " Release calls on host objects that held no reference");
    }
}

void Player::runLoop() {
    // Reading forward, every file operation moves on by at least a chunk
    // header, so no honest answer needs more operations than this.
    const std::size_t maxOperations = static_cast<std::size_t>(file_.size() / 8) + 64;
    while (!stopped_) {
        if (requestDue_ && next_ == Request::Packet) {
            // Playing: one GetPacket after the other, each answered inside
            // the call or from the loop. A request is due again only after
            // an answer, so the count of operations is looked at below.
            requestDue_ = false;
            next_ = Request::None;
            makePacketRequest();
            continue;
        }
        if (requestDue_) {
            requestDue_ = false;
            step(this);
        } else if (!loop_.runOne()) {
            break;
        }
        if (fileObject_.operations() - operationsAtAnswer_ > maxOperations) {
            hostError("no answer to " + std::string(requestName(static_cast<int>(awaiting_))) + " after " +
                      std::to_string(maxOperations) + " file operations");
            stopped_ = true;
        }
    }
}

void Player::step(void* self) {
    auto* player = static_cast<Player*>(self);
    Request request = player->next_;
    // Cleared before the request is made, because the component may answer inside the call and the
    // answer then notes the next request here.
    player->next_ = Request::None;
    if (!player->stopped_ && request != Request::None) {
        player->makeRequest(request);
    }
}

// A request turned down outright gets no answer, so the wait is ended and the run stops. Seeks do
// not come here: nextSeek() reports their refusal and goes on.
void Player::refused(Request request, rma::PN_RESULT result) {
    awaiting_ = Request::None;
    hostError(std::string(requestName(static_cast<int>(request))) + " refused: " + resultText(result));
    stopped_ = true;
}

void Player::makeRequest(Request request) {
    if (request == Request::Seek) {
        nextSeek();
        return;
    }
    if (request == Request::Packet) {
        makePacketRequest();
        return;
    }
    // Set before the call, because the answer may arrive inside it and expect() compares against
    // this value.
    awaiting_ = request;
    rma::PN_RESULT result = rma::PNR_OK;
    switch (request) {
        case Request::InitFileFormat:
            result = format_->InitFileFormat(nullptr, &response_, &fileObject_);
            break;
        case Request::FileHeader: result = format_->GetFileHeader(); break;
        case Request::StreamHeader: result = format_->GetStreamHeader(0); break;
        case Request::Packet:
        case Request::Seek:
        case Request::None: break;
    }
    // Refused, and not answered inside the call either.
    if (result != rma::PNR_OK && awaiting_ == request) {
        refused(request, result);
    }
}

// Carries out what the control decided. True means that the decision took over and the caller must
// not ask for a packet; false lets the caller go on.
bool Player::steer(PlayControl::Next next) {
    switch (next.kind) {
        case PlayControl::Next::Kind::Packet: return false;
        case PlayControl::Next::Kind::Seek:
            // Made as the seeks asked for are, after them.
            options_.seeks.push_back(next.time);
            schedule(Request::Seek);
            return true;
        case PlayControl::Next::Kind::Stop:
            outcome_.stoppedByControl = true;
            stopped_ = true;
            return true;
    }
    return false;
}

// The seeks asked for, one after the other; then the packets.
void Player::nextSeek() {
    while (seekIndex_ < options_.seeks.size()) {
        const rma::UINT32 time = options_.seeks[seekIndex_];
        awaiting_ = Request::Seek;
        rma::PN_RESULT result = format_->Seek(time);
        // An answer given inside the call counts even when the call itself returns a failure;
        // treating it as refused as well would handle the same seek twice.
        if (result == rma::PNR_OK || awaiting_ != Request::Seek) {
            return;  // the answer comes, or came inside the call
        }
        awaiting_ = Request::None;
        observer_.seekRefused(time, result);
        // A refused seek is passed over and the loop tries the next one, so refusals alone never
        // keep the packets from being played.
        ++seekIndex_;
    }
    // An interruption comes first, then the control's wish, and only then the limit of 0 packets,
    // which ends the run without a single GetPacket.
    if (stopIfInterrupted() || (options_.control && steer(options_.control->afterSeeks()))) {
        return;
    }
    if (options_.maxPackets && *options_.maxPackets == 0) {
        outcome_.stoppedAtLimit = true;
        return;
    }
    makeRequest(Request::Packet);
}

// True when the answer is the one awaited; otherwise it is a host error and
// nothing follows from it.
bool Player::expect(Request request, const char* answer) {
    if (awaiting_ != request) {
        hostError(std::string(answer) + (awaiting_ == Request::None
                                             ? std::string(" when no answer was due")
                                             : std::string(" while the answer to ") +
                                                   requestName(static_cast<int>(awaiting_)) + " was due"));
        return false;
    }
    answered();
    return true;
}

void Player::hostError(const std::string& text) {
    ++outcome_.hostErrors;
    observer_.hostError(text);
}

// Must not throw. The loop is stopped and the error counted before the observer is told, so both
// hold even when building the text or the observer itself throws.
void Player::failed(const char* what) noexcept {
    stopped_ = true;
    ++outcome_.hostErrors;
    try {
        observer_.hostError(std::string("the host failed: ") + what);
    } catch (...) {
    }
}

Header Player::readHeader(rma::PN_RESULT status, rma::IRMAValues* values) {
    Header header;
    header.status = status;
    header.present = values != nullptr;
    if (values == nullptr) {
        return header;
    }
    // Only values made by the host's own factory can be read through this class. For others the
    // header stays marked as present, with no properties and a host error.
    PooledValues* own = PooledValues::fromInterface(values);
    if (own == nullptr) {
        hostError("a header that the host's class factory did not make");
        return header;
    }
    for (const auto& property : own->properties()) {
        HeaderProperty out;
        out.name = property.name;
        out.kind = property.kind;
        out.value = property.value;
        // The number is copied for every kind; text or bytes are added only for the kinds that
        // have a buffer, and a buffer without data leaves bytes empty.
        if (property.kind == PooledValues::Kind::CString) {
            out.text = cstringText(property.buffer.get());
        } else if (property.kind == PooledValues::Kind::Buffer && property.buffer->GetBuffer() != nullptr) {
            const rma::UINT8* bytes = property.buffer->GetBuffer();
            out.bytes.assign(bytes, bytes + property.buffer->GetSize());
        }
        header.properties.push_back(std::move(out));
    }
    return header;
}

void Player::initDone(rma::PN_RESULT status) {
    // The observer hears of the answer before it is checked, so one that comes out of turn is
    // shown as well. The header and seek answers keep the same order.
    observer_.initDone(status);
    if (!expect(Request::InitFileFormat, "InitDone")) {
        return;
    }
    if (status != rma::PNR_OK) {
        // Nothing is scheduled after a failed answer, so the loop runs dry and the playing ends;
        // the failed headers end it in the same way.
        outcome_.failedAnswer = true;
        return;
    }
    schedule(Request::FileHeader);
}

void Player::fileHeaderReady(rma::PN_RESULT status, rma::IRMAValues* values) {
    observer_.fileHeader(readHeader(status, values));
    if (!expect(Request::FileHeader, "FileHeaderReady")) {
        return;
    }
    if (status != rma::PNR_OK) {
        outcome_.failedAnswer = true;
        return;
    }
    schedule(Request::StreamHeader);
}

void Player::streamHeaderReady(rma::PN_RESULT status, rma::IRMAValues* values) {
    const Header header = readHeader(status, values);
    observer_.streamHeader(header);
    if (!expect(Request::StreamHeader, "StreamHeaderReady")) {
        return;
    }
    if (status != rma::PNR_OK) {
        outcome_.failedAnswer = true;
        return;
    }
    for (const HeaderProperty& property : header.properties) {
        // The announced length is taken only from a property of the numeric kind; a text of the
        // same name is ignored.
        if (property.name == "Duration" && property.kind == PooledValues::Kind::ULONG32) {
            streamEnd_.announce(property.value);
        }
    }
    schedule(Request::Seek);
}

void Player::seekDone(rma::PN_RESULT status) {
    // Read before seekIndex_ moves on. An answer beyond the list of seeks has no time of its own
    // and is shown with 0.
    const rma::UINT32 time = seekIndex_ < options_.seeks.size() ? options_.seeks[seekIndex_] : 0;
    observer_.seekDone(time, status);
    if (!expect(Request::Seek, "SeekDone")) {
        return;
    }
    if (status != rma::PNR_OK) {
        // A failed seek marks the outcome but does not end the run: the steps below are made all
        // the same, and the next seek or the packets follow.
        outcome_.failedAnswer = true;
    }
    // Delivery starts again at a key frame; what was held before is gone.
    checker_.restart();
    streamEnd_.seekDone(time);
    // The ceiling on packets counts from here, since a seek back lets the same part of the file be
    // delivered again. limitsMoved() must follow to bring plainLast_ up to date.
    packetsAtSeek_ = outcome_.packets;
    limitsMoved();
    ++seekIndex_;
    schedule(Request::Seek);
}

// The packets of a frame while nothing but the check wants them, as --quiet
// plays them, are taken here: those within a frame with no call, so nothing
// to save and restore, its first and last in edgePacket. Every other goes
// to anyPacketReady, which makes the same steps for them.
inline bool Player::plainPacket(rma::PN_RESULT status, rma::IRMAPacket* packet) {
    PooledPacket* own = factory_.lastPacket(packet);
    // The next request is then made by the loop directly, as schedule()
    // would, without posting anything.
    if (own == nullptr || status != rma::PNR_OK || awaiting_ != Request::Packet || !plainPackets_ ||
        !own->holdsOwnBuffer() || requestDue_ || !loop_.idle() || interrupted()) {
        return false;
    }
    // The packet that reaches the limit or passes the ceiling must take the long path, where both
    // are tested.
    if (outcome_.packets + 1 > plainLast_) {
        return false;
    }
    const std::span<const std::uint8_t> payload = own->ownBytes();
    if (!checker_.addInner(payload, own->time())) {
        edgePacket(payload, own->time());
        return true;
    }
    countPacket(payload.size());
    nextPacketDue();
    return true;
}

// A frame's first and last fragment, and any the checker finds at fault,
// checked in full; the rest is as for the packets within a frame.
void Player::edgePacket(std::span<const std::uint8_t> payload, rma::UINT32 time) {
    countPacket(payload.size());
    if (const FrameView* frame = checker_.add(payload, time)) {
        frameDone(*frame);
    }
    nextPacketDue();
}

void Player::packetReady(rma::PN_RESULT status, rma::IRMAPacket* packet) {
    if (!plainPacket(status, packet)) {
        anyPacketReady(status, packet);
    }
}

void Player::anyPacketReady(rma::PN_RESULT status, rma::IRMAPacket* packet) {
    PooledPacket* own = factory_.ownPacket(packet);
    // Noted before the observer and the checker run. A packet out of turn is still counted and
    // checked, but asks for no further one.
    const bool awaited = awaiting_ == Request::Packet;
    if (own == nullptr) [[unlikely]] {
        foreignPacket(packet);
    } else {
        const std::span<const std::uint8_t> payload = own->payload();
        countPacket(payload.size());
        const FrameView* frame =
            observePackets_ ? observedPacket(*own, payload) : checker_.add(payload, own->time());
        if (frame != nullptr) {
            frameDone(*frame);
        }
    }
    // The failing status is a host error, yet the playing goes on to the next packet.
    if (status != rma::PNR_OK) [[unlikely]] {
        failedPacket(status);
    }
    if (!awaited) [[unlikely]] {
        expect(Request::Packet, "PacketReady");
        return;
    }
    answered();
    // With a limit of 3 the third packet ends the run here, and no further request is made.
    if (outcome_.packets >= packetLimit_) [[unlikely]] {
        outcome_.stoppedAtLimit = true;
        return;
    }
    // Each packet brings at least one byte of the file after the last seek.
    if (outcome_.packets - packetsAtSeek_ > packetCeiling_) [[unlikely]] {
        hostError("more packets than the file has bytes");
        stopped_ = true;
        return;
    }
    if (stopIfInterrupted() || (options_.control && steer(options_.control->afterPacket()))) {
        return;
    }
    schedule(Request::Packet);
}

void Player::limitsMoved() noexcept {
    // The last packet number the short path may take. With a limit of 3 it is 2, so the third goes
    // the long way. With no limit, a file of 100 bytes and a seek after packet 10, it is 10 + 116
    // = 126, and packet 127 is the first over the ceiling. A limit of 0 must not wrap to the
    // largest number.
    const std::size_t belowLimit = packetLimit_ == 0 ? 0 : packetLimit_ - 1;
    plainLast_ =
        static_cast<std::size_t>(std::min<std::uint64_t>(belowLimit, packetsAtSeek_ + packetCeiling_));
}

void Player::foreignPacket(rma::IRMAPacket* packet) {
    hostError(packet == nullptr ? "PacketReady without a packet"
                                : "a packet that the host's class factory did not make");
}

void Player::failedPacket(rma::PN_RESULT status) {
    hostError("PacketReady with " + resultText(status));
}

const FrameView* Player::observedPacket(const PooledPacket& packet, std::span<const std::uint8_t> payload) {
    // Decoded once, for both the observer and the checker. A payload that cannot be decoded is
    // still shown, without a fragment, and the checker is given the failed result too.
    const host::DecodedFragment decoded = host::decodeFragment(payload);
    PacketView view;
    view.time = packet.time();
    view.stream = packet.stream();
    view.asmFlags = packet.asmFlags();
    view.asmRule = packet.asmRule();
    view.payload = payload;
    if (decoded.ok()) {
        view.fragment = decoded.fragment;
    }
    observer_.packet(view);
    return checker_.add(decoded, payload.size(), packet.time());
}

void Player::frameDone(const FrameView& frame) {
    // The last frame's number and time are what the end of the stream is judged by, so this is
    // told for each frame, whether or not an observer wants frames.
    streamEnd_.frame(frame.frameNumber, frame.time);
    ++outcome_.frames;
    outcome_.frameBytes += frame.size;
    if (observePackets_) {
        observer_.frame(frame);
    }
}

void Player::streamDone(rma::UINT16 stream) {
    observer_.streamDone(stream);
    // After an index failure the stream ends before the stream header's
    // answer, which still follows.
    if (awaiting_ == Request::StreamHeader) {
        return;
    }
    if (!expect(Request::Packet, "StreamDone")) {
        return;
    }
    // Before the outcome is filled in, the checker is told that no more fragments follow; its
    // count of faults is read at the end of play().
    checker_.finish();
    outcome_.streamDone = true;
    outcome_.earlyEnd = streamEnd_.streamDone();
    if (outcome_.earlyEnd) {
        observer_.streamEndedEarly(*outcome_.earlyEnd);
    }
    // Without a control nothing is scheduled and the loop ends. With one, it may seek back and
    // play on, stop, or ask for another packet.
    if (!stopIfInterrupted() && options_.control) {
        const PlayControl::Next next = options_.control->afterStreamDone();
        if (!steer(next)) {
            schedule(Request::Packet);
        }
    }
}

}  // namespace zevr::player
