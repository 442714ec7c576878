// One client's component and the host objects around it: created through the
// module's entry point, driven through a file object on the named file (file
// header, stream header, then packets) and given back whole when the session
// goes. Frames come out reassembled from their fragments, stamped with the
// packet clock. Everything here is the session's own; only the module is
// shared, so sessions run on any threads, each on one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
#include "pooled_class_factory.h"
#include "real_file_object.h"
#include "rma/entry.h"
#include "rma/file_format.h"
#include "rma/plugin.h"
#include "rma/ref_ptr.h"

namespace zevr::serve {

// What the stream header tells.
struct StreamInfo {
    std::uint32_t duration = 0;  // milliseconds
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Where a frame's bytes are gathered as its fragments come: room for at most
// `capacity` bytes, asked for at its first fragment, so that each byte is
// copied once, from the module's packet straight to where it is sent from.
class FrameStore {
public:
    virtual ~FrameStore() = default;
    // nullptr when there is no room.
    virtual std::uint8_t* reserve(std::size_t capacity) = 0;
};

// A store in plain memory whose frame its owner can take away, so that
// nothing of it stays with the store once the frame has moved on.
class VectorStore final : public FrameStore {
public:
    std::uint8_t* reserve(std::size_t capacity) override;
    // The frame just gathered, cut to its `size` bytes; the store is empty
    // after.
    std::vector<std::uint8_t> take(std::size_t size);

private:
    std::vector<std::uint8_t> bytes_;
};

class RecordingSession final : private host::FormatAnswers {
public:
    struct Opened;

    // Creates the component and reads both headers. On failure `error` says
    // why: the module's own report ("Invalid file format") when it gave one.
    static Opened open(RMACreateInstanceFunction entry, player::NativeFile file);

    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;
    ~RecordingSession() override;

    enum class Step { Frame, End, Fault };
    struct Frame {
        std::uint32_t time = 0;  // the packet clock, milliseconds
        std::uint32_t number = 0;
        std::span<const std::uint8_t> bytes;  // in the store's memory
    };
    // Asks for packets until one frame is whole (Frame), the stream ends
    // (End), or the exchange breaks (Fault, with `fault()` saying how). The
    // frame is gathered in `store`, or in the session's own buffer, valid
    // until the next call.
    Step nextFrame(Frame& frame, FrameStore& store);
    Step nextFrame(Frame& frame);
    // Moves delivery to the key frame at or before `time`.
    bool seek(std::uint32_t time);

    const StreamInfo& info() const noexcept { return info_; }
    // The module's last report, when it made one ("Corrupt file: ...").
    const std::string& report() const noexcept { return report_; }
    const std::string& fault() const noexcept { return fault_; }
    std::size_t frames() const noexcept { return frames_; }

    // Close, the last Release, and whether every reference came back: empty
    // when all did, else what is still held. Runs once; the destructor runs
    // it when nobody did.
    std::string release() noexcept;

    // Components alive across all sessions of the process.
    static std::size_t alive() noexcept;

private:
    enum class Request { None, Init, FileHeader, StreamHeader, Seek, Packet };

    RecordingSession(RMACreateInstanceFunction entry, player::NativeFile file);
    bool start(std::string& error);
    // Runs the loop until the answer to `awaiting_` has come.
    bool await(const char* what);
    std::string leaks() const;

    void initDone(rma::PN_RESULT status) override;
    void packetReady(rma::PN_RESULT status, rma::IRMAPacket* packet) override;
    void seekDone(rma::PN_RESULT status) override;
    void fileHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) override;
    void streamHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) override;
    void streamDone(rma::UINT16 stream) override;
    void failed(const char* what) noexcept override;

    RMACreateInstanceFunction entry_;
    player::NativeFile file_;
    // Declared before the component's references: they outlive them.
    player::PooledClassFactory factory_;
    player::ErrorSink sink_;
    player::HostContext context_;
    player::FormatResponse response_;
    player::EventLoop loop_;
    player::RealFileObject fileObject_;
    // Checks the fragments; the frame bytes are gathered in `store_`.
    host::FragmentChecker checker_;
    FrameStore* store_ = nullptr;
    std::uint8_t* gathered_ = nullptr;  // the current frame's memory, or nullptr
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    rma::RefPtr<rma::IUnknown> component_;
    rma::RefPtr<rma::IRMAPlugin> plugin_;
    rma::RefPtr<rma::IRMAFileFormatObject> format_;

    Request awaiting_ = Request::None;
    rma::PN_RESULT status_ = rma::PNR_OK;
    bool ended_ = false;
    const host::FrameView* completed_ = nullptr;
    // The store nextFrame(frame) gathers in.
    VectorStore ownStore_;
    StreamInfo info_;
    std::string report_;
    std::string fault_;
    std::size_t frames_ = 0;
    bool released_ = false;
    bool counted_ = false;
};

struct RecordingSession::Opened {
    std::unique_ptr<RecordingSession> session;
    std::string error;          // when `session` is empty
    bool notRecording = false;  // the module refused the file's content
};

}  // namespace zevr::serve
