/*
 * Drives a module's file format object, whose answers come through callbacks, as if its calls were
 * synchronous. For each request the session sets awaiting_, makes the call and runs its event loop
 * in await until the matching callback clears awaiting_ and leaves a status. open goes through the
 * headers this way; nextFrame then repeats GetPacket while packetReady checks each fragment and
 * copies it into the current store, until a frame is complete. seek restarts delivery, and release
 * takes everything down in a fixed order and reports references still held.
 */
#include "recording_session.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "host/fragment_reader.h"

#include "pooled_packet.h"
#include "pooled_values.h"
#include "result_text.h"
#include "rma/guids.h"

namespace zevr::serve {

namespace {

// Sessions run on different threads, so the shared count is atomic.
std::atomic<std::size_t>& liveComponents() noexcept {
    static std::atomic<std::size_t> count{0};
    return count;
}

// Reading forward, every file operation moves on by at least a chunk header,
// so no honest answer needs more loop turns than the file has bytes.
constexpr std::size_t kTurnsPerByte = 1;

}  // namespace

std::size_t RecordingSession::alive() noexcept {
    return liveComponents().load();
}

// context_, response_ and fileObject_ are built on members declared before them, so the
// declaration order in the header must hold.
RecordingSession::RecordingSession(RMACreateInstanceFunction entry, player::NativeFile file)
    : entry_(entry),
      file_(std::move(file)),
      sink_([this](const player::ErrorReport& report) { report_ = report.text; }),
      context_(factory_, sink_),
      response_(*this),
      // Each read straight into its own buffer: nothing read ahead is kept
      // per client, and a frame's read buffer is reused by the next.
      fileObject_(file_, factory_, loop_, player::RealFileObject::Delivery::Immediate,
                  player::RealFileObject::Reading::PerRequest),
      // Headers and sizes checked; the bytes are gathered here, not in the
      // checker, so that they are copied once.
      checker_({}, false) {}

RecordingSession::~RecordingSession() {
    release();
}

RecordingSession::Opened RecordingSession::open(RMACreateInstanceFunction entry, player::NativeFile file) {
    Opened opened;
    std::unique_ptr<RecordingSession> session(new RecordingSession(entry, std::move(file)));
    if (!session->start(opened.error)) {
        // A report from the module replaces the host's own error text. The failed session is
        // destroyed on return, and its destructor releases whatever start had already created.
        opened.notRecording = !session->report_.empty();
        if (opened.notRecording) {
            opened.error = session->report_;
        }
        return opened;
    }
    opened.session = std::move(session);
    return opened;
}

bool RecordingSession::start(std::string& error) {
    if (entry_ == nullptr) {
        error = "no entry point";
        return false;
    }
    const rma::PN_RESULT created = entry_(component_.receive());
    if (created != rma::PNR_OK || !component_) {
        error = RMA_ENTRY_NAME " failed: " + player::resultText(created);
        component_.reset();
        return false;
    }
    liveComponents().fetch_add(1);
    // release subtracts from the live count only when this is set, so a start that failed earlier
    // leaves the count right.
    counted_ = true;
    component_->QueryInterface(rma::IID_IRMAPlugin, plugin_.receiveVoid());
    component_->QueryInterface(rma::IID_IRMAFileFormatObject, format_.receiveVoid());
    if (!plugin_ || !format_) {
        error = "the component offers no IRMAPlugin or IRMAFileFormatObject";
        return false;
    }
    const rma::PN_RESULT init = plugin_->InitPlugin(&context_);
    if (init != rma::PNR_OK) {
        error = "InitPlugin failed: " + player::resultText(init);
        return false;
    }
    // Set before the call, so that an answer given during the call itself is accepted; await then
    // runs no loop turn at all.
    awaiting_ = Request::Init;
    format_->InitFileFormat(nullptr, &response_, &fileObject_);
    if (!await("InitFileFormat")) {
        error = fault_;
        return false;
    }
    awaiting_ = Request::FileHeader;
    format_->GetFileHeader();
    if (!await("GetFileHeader")) {
        error = fault_;
        return false;
    }
    awaiting_ = Request::StreamHeader;
    format_->GetStreamHeader(0);
    if (!await("GetStreamHeader")) {
        error = fault_;
        return false;
    }
    return true;
}

bool RecordingSession::await(const char* what) {
    // Bounds the wait in case the module keeps the loop busy without answering: a file of 1,000
    // bytes allows 1,064 turns. The 64 leaves room for very small files.
    const std::size_t limit = static_cast<std::size_t>(file_.size()) * kTurnsPerByte + 64;
    std::size_t turns = 0;
    while (awaiting_ != Request::None && !loop_.idle() && turns < limit) {
        turns += loop_.run(1);
    }
    if (awaiting_ != Request::None) {
        fault_ = std::string("no answer to ") + what;
        // With nothing awaited any more, an answer that comes late is not taken for the next
        // request's.
        awaiting_ = Request::None;
        return false;
    }
    if (status_ != rma::PNR_OK) {
        // A callback may have left a closer reason, as streamHeaderReady does for missing
        // properties; that one is kept.
        if (fault_.empty()) {
            fault_ = std::string(what) + " answered " + player::resultText(status_);
        }
        return false;
    }
    return true;
}

std::uint8_t* VectorStore::reserve(std::size_t capacity) {
    // Called from inside the module's GetPacket: no exception may leave.
    try {
        // The buffer only grows, so a store used again for smaller frames allocates nothing.
        // Growing may move the bytes, which is why room for the whole frame is asked for once, at
        // its first fragment.
        if (bytes_.size() < capacity) {
            bytes_.resize(capacity);
        }
    } catch (...) {
        return nullptr;
    }
    return bytes_.data();
}

std::vector<std::uint8_t> VectorStore::take(std::size_t size) {
    std::vector<std::uint8_t> taken = std::move(bytes_);
    bytes_ = {};
    // Cuts and never pads: with 3,000 bytes reserved and a frame of 2,500, the caller gets 2,500.
    // The size asked for may be larger than the frame because it is reckoned from full fragments.
    taken.resize(std::min(size, taken.size()));
    return taken;
}

RecordingSession::Step RecordingSession::nextFrame(Frame& frame) {
    return nextFrame(frame, ownStore_);
}

RecordingSession::Step RecordingSession::nextFrame(Frame& frame, FrameStore& store) {
    if (released_ || !format_) {
        return Step::Fault;
    }
    store_ = &store;
    gathered_ = nullptr;
    // A frame has at most 65,535 fragments; more packets than that without
    // a whole frame is a broken exchange.
    for (std::size_t packets = 0; packets <= 65536 && !ended_; ++packets) {
        // Cleared before each request, so that a frame completed earlier is not returned a second
        // time.
        completed_ = nullptr;
        awaiting_ = Request::Packet;
        format_->GetPacket(0);
        if (!await("GetPacket")) {
            return Step::Fault;
        }
        if (completed_ != nullptr) {
            frame.time = completed_->time;
            frame.number = completed_->frameNumber;
            frame.bytes = std::span<const std::uint8_t>(gathered_, size_);
            // The frame's memory is now the caller's to read; the next first fragment has to
            // reserve again before anything is copied.
            gathered_ = nullptr;
            ++frames_;
            return Step::Frame;
        }
        // packetReady can record a fault although the module's status was PNR_OK, and await
        // returns true in that case.
        if (!fault_.empty()) {
            return Step::Fault;
        }
    }
    // Once the stream has ended, further calls return End without asking for a packet, until a
    // seek clears ended_.
    return ended_ ? Step::End : Step::Fault;
}

bool RecordingSession::seek(std::uint32_t time) {
    if (released_ || !format_) {
        return false;
    }
    awaiting_ = Request::Seek;
    format_->Seek(time);
    if (!await("Seek")) {
        return false;
    }
    // Delivery starts again at a key frame; what was held before is gone.
    checker_.restart();
    gathered_ = nullptr;
    ended_ = false;
    return true;
}

// Close comes first, while the file object and loop still work; then both are emptied, and only
// then are the component's references dropped. The leak count has to come last, since references
// the component gives back as it goes would otherwise be reported as held.
std::string RecordingSession::release() noexcept {
    if (released_) {
        return {};
    }
    released_ = true;
    if (format_) {
        format_->Close();
    }
    fileObject_.shutdown();
    loop_.clear();
    format_.reset();
    plugin_.reset();
    component_.reset();  // the last Release: the component goes
    if (counted_) {
        liveComponents().fetch_sub(1);
        counted_ = false;
    }
    // Building the text allocates and may throw, which must not leave a noexcept function that the
    // destructor also calls.
    try {
        return leaks();
    } catch (...) {
        return "unknown";
    }
}

std::string RecordingSession::leaks() const {
    std::string held;
    auto note = [&held](std::size_t count, const char* what) {
        if (count > 0) {
            held += (held.empty() ? "" : ", ") + std::to_string(count) + " " + what;
        }
    };
    note(factory_.buffers().inUse, "buffers");
    note(factory_.packets().inUse, "packets");
    note(factory_.values().inUse, "property sets");
    // The session's own reference is the one expected, so a count of 1 gives 0 and a count of 3
    // reports 2.
    auto extra = [](rma::UINT32 references) { return references > 1 ? std::size_t{references - 1} : 0; };
    note(extra(factory_.references()), "references on the class factory");
    note(extra(sink_.references()), "references on the error sink");
    note(extra(response_.references()), "references on the format response");
    note(extra(fileObject_.references()), "references on the file object");
    return held;
}

// As in the other callbacks, an answer that does not match the awaited request is dropped and
// leaves status_ alone.
void RecordingSession::initDone(rma::PN_RESULT status) {
    if (awaiting_ == Request::Init) {
        status_ = status;
        awaiting_ = Request::None;
    }
}

void RecordingSession::fileHeaderReady(rma::PN_RESULT status, rma::IRMAValues*) {
    if (awaiting_ == Request::FileHeader) {
        status_ = status;
        awaiting_ = Request::None;
    }
}

void RecordingSession::streamHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) {
    if (awaiting_ != Request::StreamHeader) {
        return;
    }
    status_ = status;
    awaiting_ = Request::None;
    const player::PooledValues* own =
        header != nullptr ? player::PooledValues::fromInterface(header) : nullptr;
    if (own == nullptr) {
        if (status == rma::PNR_OK) {
            // Turns the module's success into a failure, so that await returns false and open
            // reports the fault.
            status_ = rma::PNR_UNEXPECTED;
            fault_ = "a stream header without properties";
        }
        return;
    }
    // Properties of other kinds or names are passed over, and a size or duration the header lacks
    // stays 0.
    for (const auto& property : own->properties()) {
        if (property.kind != player::PooledValues::Kind::ULONG32) {
            continue;
        }
        if (property.name == "Duration") {
            info_.duration = property.value;
        } else if (property.name == "Width") {
            info_.width = property.value;
        } else if (property.name == "Height") {
            info_.height = property.value;
        }
    }
}

void RecordingSession::seekDone(rma::PN_RESULT status) {
    if (awaiting_ == Request::Seek) {
        status_ = status;
        awaiting_ = Request::None;
    }
}

void RecordingSession::packetReady(rma::PN_RESULT status, rma::IRMAPacket* packet) {
    if (awaiting_ != Request::Packet) {
        fault_ = "a packet that was not asked for";
        return;
    }
    awaiting_ = Request::None;
    status_ = status;
    player::PooledPacket* own = factory_.ownPacket(packet);
    if (own == nullptr || own->buffer() == nullptr || own->buffer()->GetBuffer() == nullptr) {
        fault_ = "a packet without a payload";
        return;
    }
    rma::IRMABuffer* buffer = own->buffer();
    const std::span<const std::uint8_t> payload(buffer->GetBuffer(), buffer->GetSize());
    // Read before add, which changes it: a frame of a single fragment opens and ends within that
    // one call, and would not look like a first fragment afterwards.
    const bool first = !checker_.inFrame();
    completed_ = checker_.add(payload, own->time());
    if (checker_.faults() > 0) {
        fault_ = "a fragment that breaks the packet rules";
        // nextFrame looks at completed_ before fault_, so a frame left here would be returned
        // despite the fault.
        completed_ = nullptr;
        return;
    }
    // The checker took the fragment: it opened a frame, continued it, or
    // both opened and ended it.
    if (first) {
        const host::DecodedFragment decoded = host::decodeFragment(payload);
        // An upper bound that takes each fragment as full; size_ counts the bytes really copied.
        capacity_ = std::size_t{decoded.fragment.fragmentCount} * kFragmentPayloadMax;
        size_ = 0;
        gathered_ = store_ != nullptr ? store_->reserve(capacity_) : nullptr;
        if (gathered_ == nullptr) {
            fault_ = "no memory for a frame";
            completed_ = nullptr;
            return;
        }
    }
    const std::size_t n = payload.size() - kFragmentHeaderSize;
    // size_ never exceeds capacity_, so the subtraction cannot wrap, whereas adding n to size_
    // might.
    if (gathered_ == nullptr || n > capacity_ - size_) {
        fault_ = "a fragment beyond its frame";
        completed_ = nullptr;
        return;
    }
    std::memcpy(gathered_ + size_, payload.data() + kFragmentHeaderSize, n);
    size_ += n;
}

void RecordingSession::streamDone(rma::UINT16) {
    // After an index failure the stream ends before the stream header's
    // answer, which still follows.
    if (awaiting_ == Request::Packet) {
        awaiting_ = Request::None;
        status_ = rma::PNR_OK;
        // The end of the stream counts as a successful answer to GetPacket: await returns true,
        // and nextFrame leaves its loop through ended_.
        ended_ = true;
    }
}

void RecordingSession::failed(const char* what) noexcept {
    try {
        fault_ = std::string("the host failed: ") + what;
    } catch (...) {
    }
}

}  // namespace zevr::serve
