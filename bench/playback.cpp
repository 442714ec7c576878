/*
 * Turns the component's callback interface into plain calls that return true or false. Each
 * callback records its kind in answer_, and those that carry a status store it in status_; the
 * request that caused it then inspects them as soon as the component returns. open must succeed
 * before nextPacket or seek, since both use format_ unchecked. The packet, frame and byte counters
 * run on across seeks and reopenings, so callers measure by differences.
 */
#include "playback.h"

#include "host/fragment_reader.h"
#include "pooled_packet.h"
#include "rma/entry.h"
#include "rma/guids.h"

extern "C" rma::PN_RESULT RMA_STDCALL RMACreateInstance(rma::IUnknown** object);

namespace zevr::bench {

Playback::Playback(std::span<const std::uint8_t> recording, PacketHandling handling)
    : handling_(handling),
      sink_([this](const player::ErrorReport&) { ++errorReports_; }),
      context_(factory_, sink_),
      response_(*this),
      file_(recording, factory_),
      checker_(nullptr) {}

Playback::~Playback() {
    close();
}

bool Playback::open() {
    close();
    rma::RefPtr<rma::IUnknown> component;
    if (RMACreateInstance(component.receive()) != rma::PNR_OK || !component) {
        return false;
    }
    component->QueryInterface(rma::IID_IRMAPlugin, plugin_.receiveVoid());
    component->QueryInterface(rma::IID_IRMAFileFormatObject, format_.receiveVoid());
    if (!plugin_ || !format_) {
        return false;
    }
    answer_ = Answer::None;
    plugin_->InitPlugin(&context_);
    format_->InitFileFormat(nullptr, &response_, &file_);
    // The answer must be both the expected kind and a success. The later steps need no reset to
    // None: if GetFileHeader brought no answer, answer_ would still be InitDone and the test would
    // fail.
    if (answer_ != Answer::InitDone || status_ != rma::PNR_OK) {
        return false;
    }
    format_->GetFileHeader();
    if (answer_ != Answer::FileHeader || status_ != rma::PNR_OK) {
        return false;
    }
    format_->GetStreamHeader(0);
    return answer_ == Answer::StreamHeader && status_ == rma::PNR_OK;
}

bool Playback::nextPacket() {
    answer_ = Answer::None;
    format_->GetPacket(0);
    // At the end of the stream streamDone leaves StreamDone here, which ends the callers' loops.
    return answer_ == Answer::Packet;
}

bool Playback::seek(rma::UINT32 time) {
    answer_ = Answer::None;
    if (format_->Seek(time) != rma::PNR_OK) {
        return false;
    }
    // Fragments from before the seek must not be joined with those that follow it.
    checker_.restart();
    return answer_ == Answer::SeekDone && status_ == rma::PNR_OK;
}

void Playback::close() noexcept {
    if (format_) {
        // Close comes before the references are dropped; with no component, as on a first open, it
        // is skipped.
        format_->Close();
    }
    format_.reset();
    plugin_.reset();
}

void Playback::initDone(rma::PN_RESULT status) {
    answer_ = Answer::InitDone;
    status_ = status;
}

void Playback::packetReady(rma::PN_RESULT status, rma::IRMAPacket* packet) {
    answer_ = Answer::Packet;
    status_ = status;
    const player::PooledPacket* own = factory_.ownPacket(packet);
    if (own == nullptr || own->buffer() == nullptr) {
        return;
    }
    rma::IRMABuffer* buffer = own->buffer();
    const std::span<const std::uint8_t> payload(buffer->GetBuffer(), buffer->GetSize());
    ++packets_;
    if (handling_ == PacketHandling::Check) {
        // A frame comes back only from the fragment that completes it, so frames_ and frameBytes_
        // grow by whole frames here, whereas Touch adds bytes fragment by fragment.
        if (const host::FrameView* frame = checker_.add(payload, own->time())) {
            ++frames_;
            frameBytes_ += frame->size;
            lastFrameNumber_ = frame->frameNumber;
        }
        return;
    }
    const host::DecodedFragment decoded = host::decodeFragment(payload);
    if (!decoded.ok()) {
        // Adds to faults(), which the benchmarks test at the end.
        ++errorReports_;
        return;
    }
    const host::Fragment& fragment = decoded.fragment;
    frameBytes_ += fragment.frameBytes.size();
    lastFrameNumber_ = fragment.frameNumber;
    // Fragment numbers start at 0: of 3 fragments the last is number 2, and 2 + 1 equals 3.
    if (fragment.fragmentNumber + 1u == fragment.fragmentCount) {
        ++frames_;
    }
}

void Playback::seekDone(rma::PN_RESULT status) {
    answer_ = Answer::SeekDone;
    status_ = status;
}

void Playback::fileHeaderReady(rma::PN_RESULT status, rma::IRMAValues*) {
    answer_ = Answer::FileHeader;
    status_ = status;
}

void Playback::streamHeaderReady(rma::PN_RESULT status, rma::IRMAValues*) {
    answer_ = Answer::StreamHeader;
    status_ = status;
}

void Playback::streamDone(rma::UINT16) {
    answer_ = Answer::StreamDone;
}

void Playback::failed(const char*) noexcept {
    ++errorReports_;
}

}  // namespace zevr::bench
