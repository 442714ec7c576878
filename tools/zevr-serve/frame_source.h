// Feeds one session's frames into its media's appsrc: each time the appsrc
// wants data, one frame from the component, stamped with the packet clock.
// The appsrc asks only when its queue is empty and the sinks pace the
// pipeline by the clock, so a client costs at most the few frames in
// flight. A seek from a PLAY with a Range goes to the component; the key
// frame it lands on opens a new segment, so that it is sent, not clipped.
// The source lives as long as its appsrc and logs the session's line when
// it goes, after the component has been released.
#pragma once

#include <gst/app/gstappsrc.h>

#include <memory>
#include <mutex>

#include "prepared_recording.h"
#include "session_record.h"

namespace zevr::serve {

class SessionLog;

// The appsrc's data that names its session's record, for as long as the
// source lives.
inline constexpr const char* kRecordKey = "zevr-serve-record";

class FrameSource {
public:
    FrameSource(PreparedRecording recording, std::shared_ptr<SessionRecord> record, SessionLog& log);
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    // Sets up `appsrc` (caps, duration, seeking) and hands it the callbacks;
    // the appsrc owns the source from then on.
    static void attach(GstAppSrc* appsrc, std::unique_ptr<FrameSource> source);

    // Sessions whose source has gone, since the process started.
    static std::size_t ended() noexcept;

private:
    static void needData(GstAppSrc* appsrc, guint length, gpointer self);
    static gboolean seekData(GstAppSrc* appsrc, guint64 offset, gpointer self);
    static void destroy(gpointer self);

    void feed(GstAppSrc* appsrc);
    // Whether `bytes`, a frame of the recording, must be looked at again
    // before it is sent: a JPEG frame the payload cannot carry, or one with
    // tables of its own.
    bool needsRecoding(std::span<const std::uint8_t> bytes) const;
    // Sends `gathered`, a frame that goes as it is, or else `bytes`, checked
    // and re-coded as a JPEG frame needs.
    void push(GstAppSrc* appsrc, std::span<const std::uint8_t> bytes, GstBuffer* gathered,
              std::uint32_t time);
    void end(GstAppSrc* appsrc, const std::string& how);

    std::mutex mutex_;
    PreparedRecording recording_;
    std::shared_ptr<SessionRecord> record_;
    SessionLog& log_;
    GstCaps* caps_ = nullptr;
    bool ended_ = false;
    bool sentAny_ = false;
    bool newSegment_ = false;
};

}  // namespace zevr::serve
