// A component opened on a recording in memory through zevr-play's pooled
// host: its class factory recycles every buffer and packet, so once the
// pools have grown to what one frame needs, playing allocates nothing. The
// requests are made one at a time from the caller's loop, and every answer
// comes inside the request, as the file object completes inside its calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "error_sink.h"
#include "format_response.h"
#include "host/fragment_checker.h"
#include "host_context.h"
#include "memory_file_object.h"
#include "pooled_class_factory.h"
#include "rma/file_format.h"
#include "rma/plugin.h"
#include "rma/ref_ptr.h"

namespace zevr::bench {

// What the host does with each packet: Touch reads its fragment header only;
// Check is zevr-play's check of every fragment and reassembly of every frame.
enum class PacketHandling { Touch, Check };

class Playback final : private host::FormatAnswers {
public:
    Playback(std::span<const std::uint8_t> recording, PacketHandling handling);
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;
    ~Playback() override;

    // A new component through the whole opening: InitPlugin, InitFileFormat,
    // file header and stream header. Any earlier component is closed and
    // released first. True when the stream header came with PNR_OK.
    bool open();
    // One GetPacket (0): true for a packet, false for the end of the stream.
    bool nextPacket();
    // Seek, answered inside the call; true when SeekDone carried PNR_OK.
    bool seek(rma::UINT32 time);
    // Closes and releases the component.
    void close() noexcept;

    std::uint64_t packets() const noexcept { return packets_; }
    std::uint64_t frames() const noexcept { return frames_; }          // frames whose last fragment came
    std::uint64_t frameBytes() const noexcept { return frameBytes_; }  // fragment payload less headers
    std::uint64_t faults() const noexcept { return checker_.faults() + errorReports_; }
    // The frame number in the last packet's fragment header.
    std::uint32_t lastFrameNumber() const noexcept { return lastFrameNumber_; }
    const player::PooledClassFactory& factory() const noexcept { return factory_; }
    const MemoryFileObject& file() const noexcept { return file_; }

private:
    void initDone(rma::PN_RESULT status) override;
    void packetReady(rma::PN_RESULT status, rma::IRMAPacket* packet) override;
    void seekDone(rma::PN_RESULT status) override;
    void fileHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) override;
    void streamHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) override;
    void streamDone(rma::UINT16 stream) override;
    void failed(const char* what) noexcept override;

    PacketHandling handling_;
    // Declared before the component's references: they outlive them.
    player::PooledClassFactory factory_;
    player::ErrorSink sink_;
    player::HostContext context_;
    player::FormatResponse response_;
    MemoryFileObject file_;
    host::FragmentChecker checker_;

    rma::RefPtr<rma::IRMAPlugin> plugin_;
    rma::RefPtr<rma::IRMAFileFormatObject> format_;

    enum class Answer { None, InitDone, FileHeader, StreamHeader, Packet, StreamDone, SeekDone };
    Answer answer_ = Answer::None;
    rma::PN_RESULT status_ = rma::PNR_OK;
    std::uint64_t packets_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t frameBytes_ = 0;
    std::uint64_t errorReports_ = 0;
    std::uint32_t lastFrameNumber_ = 0;
};

}  // namespace zevr::bench
