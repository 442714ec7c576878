/*
 * Moves frames from a recording session into a GStreamer appsrc, driven by the appsrc's own
 * callbacks. A need-data call leads to feed, which sends one frame through push or closes the
 * stream through end; a seek-data call repositions the session and marks the next frame as the
 * start of a new segment. Both callbacks work under one mutex, because they share the session and
 * the flags. Reasons for stopping are written to the session record as they occur, and the
 * destructor gathers them into the log line.
 */
#include "frame_source.h"

#include <atomic>

#include "huffman_recode.h"
#include "jpeg_layout.h"
#include "session_log.h"

namespace zevr::serve {

namespace {

// The caller owns the returned caps; FrameSource keeps them for its lifetime and gives up the
// reference in its destructor.
GstCaps* capsFor(const PreparedRecording& recording) {
    const StreamInfo& info = recording.session->info();
    GstCaps* caps = nullptr;
    switch (recording.payload.codec) {
        case render::Codec::Mpeg4:
            caps = gst_caps_new_simple("video/mpeg", "mpegversion", G_TYPE_INT, 4, "systemstream",
                                       G_TYPE_BOOLEAN, FALSE, nullptr);
            break;
        case render::Codec::H264:
            caps = gst_caps_new_simple("video/x-h264", "stream-format", G_TYPE_STRING, "byte-stream",
                                       "alignment", G_TYPE_STRING, "au", nullptr);
            break;
        default: caps = gst_caps_new_empty_simple(recording.payload.mediaType); break;
    }
    // The size is stated only when both sides are known, as a zero in the caps would be taken for
    // a real dimension.
    if (info.width > 0 && info.height > 0) {
        gst_caps_set_simple(caps, "width", G_TYPE_INT, static_cast<int>(info.width), "height", G_TYPE_INT,
                            static_cast<int>(info.height), nullptr);
    }
    if (!recording.extraData.empty() && recording.payload.codec == render::Codec::Mpeg4) {
        // The caps take their own reference to the buffer, so the one made here is dropped right
        // after. H.264 is sent as a byte-stream, whose caps carry no codec_data.
        GstBuffer* data = gst_buffer_new_memdup(recording.extraData.data(), recording.extraData.size());
        gst_caps_set_simple(caps, "codec_data", GST_TYPE_BUFFER, data, nullptr);
        gst_buffer_unref(data);
    }
    return caps;
}

// A frame gathered straight into the GstBuffer it is sent in.
class BufferStore final : public FrameStore {
public:
    BufferStore() = default;
    BufferStore(const BufferStore&) = delete;
    BufferStore& operator=(const BufferStore&) = delete;
    ~BufferStore() override { drop(); }

    // The pointer returned is valid until the next reserve, a take or the store's end. A failed
    // allocation or mapping leaves the store empty and returns null.
    std::uint8_t* reserve(std::size_t capacity) override {
        drop();
        buffer_ = gst_buffer_new_allocate(nullptr, capacity, nullptr);
        if (buffer_ == nullptr || !gst_buffer_map(buffer_, &map_, GST_MAP_WRITE)) {
            drop();
            return nullptr;
        }
        mapped_ = true;
        return map_.data;
    }
    // The buffer of the frame just gathered, cut to its `size` bytes.
    GstBuffer* take(std::size_t size) {
        // Ends the write mapping first, so spans into the frame's bytes must not be read after
        // this.
        unmap();
        GstBuffer* buffer = buffer_;
        // Ownership passes to the caller; clearing the member keeps drop from releasing the buffer
        // a second time.
        buffer_ = nullptr;
        if (buffer != nullptr) {
            gst_buffer_set_size(buffer, static_cast<gssize>(size));
        }
        return buffer;
    }

private:
    void unmap() {
        if (mapped_) {
            gst_buffer_unmap(buffer_, &map_);
            mapped_ = false;
        }
    }
    void drop() {
        unmap();
        if (buffer_ != nullptr) {
            gst_buffer_unref(buffer_);
            buffer_ = nullptr;
        }
    }

    GstBuffer* buffer_ = nullptr;
    GstMapInfo map_{};
    bool mapped_ = false;
};

std::atomic<std::size_t>& endedSessions() noexcept {
    static std::atomic<std::size_t> count{0};
    return count;
}

// An empty result means the session reported no corruption, which feed takes as a normal end of
// the recording.
std::string endText(const RecordingSession& session) {
    return session.report().empty() ? std::string() : "corrupt frame (" + session.report() + ")";
}

}  // namespace

std::size_t FrameSource::ended() noexcept {
    return endedSessions().load();
}

// caps_ is computed from recording_, not from the moved-from parameter. This works because
// recording_ is declared, and so initialised, before caps_.
FrameSource::FrameSource(PreparedRecording recording, std::shared_ptr<SessionRecord> record, SessionLog& log)
    : recording_(std::move(recording)), record_(std::move(record)), log_(log), caps_(capsFor(recording_)) {}

FrameSource::~FrameSource() {
    // Released before the line is written, since the line reports the outcome: an empty string
    // means that nothing is held any more.
    const std::string held = recording_.session->release();
    gst_caps_unref(caps_);
    std::string ending = record_->ending();
    // With no ending noted, the session is put down to a dropped connection. If the recording had
    // run out by then, the line reads "a dropped connection, after the end of the recording".
    if (ending.empty()) {
        ending = "a dropped connection";
    }
    const std::string streamEnd = record_->streamEnd();
    if (!streamEnd.empty()) {
        ending += ", after " + streamEnd;
    }
    endedSessions().fetch_add(1);
    log_.line("session " + record_->client() + " /" + record_->path() + ": " +
              std::to_string(record_->framesSent.load()) + " frames sent, ended by " + ending + "; " +
              (held.empty() ? "component released" : "component still holds " + held));
}

void FrameSource::attach(GstAppSrc* appsrc, std::unique_ptr<FrameSource> source) {
    const StreamInfo& info = source->recording_.session->info();
    // The property list is variadic, so the 64-bit max-buffers value has to be passed as a
    // guint64; a plain int would be read with the wrong width. Segment handling must be on for the
    // segments that push sends after a seek to be used.
    g_object_set(appsrc, "format", GST_FORMAT_TIME, "stream-type", GST_APP_STREAM_TYPE_SEEKABLE,
                 "handle-segment-change", TRUE, "max-buffers", guint64{2}, nullptr);
    gst_app_src_set_caps(appsrc, source->caps_);
    gst_app_src_set_duration(appsrc, static_cast<GstClockTime>(info.duration) * GST_MSECOND);
    // A borrowed pointer: the source's shared pointer keeps the record alive until destroy runs.
    g_object_set_data(G_OBJECT(appsrc), kRecordKey, source->record_.get());
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = &FrameSource::needData;
    callbacks.seek_data = &FrameSource::seekData;
    // release hands the source to the appsrc, which calls destroy when it drops the callbacks.
    // `source` is null afterwards, so it must be used before this line.
    gst_app_src_set_callbacks(appsrc, &callbacks, source.release(), &FrameSource::destroy);
}

void FrameSource::destroy(gpointer self) {
    delete static_cast<FrameSource*>(self);
}

void FrameSource::needData(GstAppSrc* appsrc, guint, gpointer self) {
    auto* source = static_cast<FrameSource*>(self);
    std::lock_guard lock(source->mutex_);
    source->feed(appsrc);
}

gboolean FrameSource::seekData(GstAppSrc*, guint64 offset, gpointer self) {
    auto* source = static_cast<FrameSource*>(self);
    std::lock_guard lock(source->mutex_);
    // The start of a stream that has sent nothing yet needs no seek.
    if (offset == 0 && !source->sentAny_) {
        return TRUE;
    }
    // Nanoseconds become whole milliseconds, held within 32 bits: 12345678900 gives 12345, and an
    // offset too large gives UINT32_MAX instead of wrapping.
    const auto time = static_cast<std::uint32_t>(std::min<guint64>(offset / GST_MSECOND, UINT32_MAX));
    if (!source->recording_.session->seek(time)) {
        return FALSE;
    }
    // The frame read ahead belongs to the old position and would be sent out of place. Clearing
    // ended_ lets a client seek back after the stream has ended.
    source->recording_.haveFirstFrame = false;
    source->recording_.firstFrame = {};
    source->ended_ = false;
    source->newSegment_ = true;
    return TRUE;
}

void FrameSource::feed(GstAppSrc* appsrc) {
    if (ended_) {
        return;
    }
    // The frame read during preparation goes out first, since the session has already moved past
    // it. It is in no GstBuffer, so push gets the bytes, and checks and copies them.
    if (recording_.haveFirstFrame) {
        recording_.haveFirstFrame = false;
        std::vector<std::uint8_t> first = std::move(recording_.firstFrame);
        push(appsrc, first, nullptr, recording_.firstFrameTime);
        return;
    }
    RecordingSession& session = *recording_.session;
    RecordingSession::Frame frame;
    BufferStore store;
    switch (session.nextFrame(frame, store)) {
        case RecordingSession::Step::Frame: {
            // Read while the store still maps the bytes; sent as they are,
            // or re-coded into a buffer of their own.
            const std::span<const std::uint8_t> bytes = frame.bytes;
            const bool asTheyAre = !needsRecoding(bytes);
            GstBuffer* gathered = store.take(bytes.size());
            if (asTheyAre) {
                push(appsrc, {}, gathered, frame.time);
                return;
            }
            // take has ended the store's mapping, so the bytes are mapped again for reading. The
            // mapping must outlast push, which reads them; push does not take this buffer over, so
            // it is released here.
            GstMapInfo map{};
            if (gathered == nullptr || !gst_buffer_map(gathered, &map, GST_MAP_READ)) {
                if (gathered != nullptr) {
                    gst_buffer_unref(gathered);
                }
                record_->noteEnding("a host fault (a frame that cannot be read back)");
                end(appsrc, {});
                return;
            }
            push(appsrc, std::span<const std::uint8_t>(map.data, map.size), nullptr, frame.time);
            gst_buffer_unmap(gathered, &map);
            gst_buffer_unref(gathered);
            return;
        }
        case RecordingSession::Step::End: {
            const std::string corrupt = endText(session);
            if (!corrupt.empty()) {
                record_->noteEnding(corrupt);
            }
            // A corrupt end is noted as the session's ending, a normal one only as the stream's
            // end, because the client may still stay connected or seek back.
            end(appsrc, corrupt.empty() ? "the end of the recording" : std::string());
            return;
        }
        case RecordingSession::Step::Fault:
            record_->noteEnding("a host fault (" + session.fault() + ")");
            end(appsrc, {});
            return;
    }
}

bool FrameSource::needsRecoding(std::span<const std::uint8_t> bytes) const {
    if (recording_.payload.codec != render::Codec::Mjpeg) {
        return false;
    }
    const JpegLayout layout = readJpegLayout(bytes);
    // A frame with a refusal is also sent the long way, so that push can note the reason and end
    // the stream.
    return !layout.refusal.empty() || !usesTables(layout, standardHuffmanTables());
}

void FrameSource::push(GstAppSrc* appsrc, std::span<const std::uint8_t> bytes, GstBuffer* gathered,
                       std::uint32_t time) {
    std::optional<std::vector<std::uint8_t>> recoded;
    // A gathered buffer has already passed needsRecoding in feed, so only loose bytes are examined
    // here.
    if (gathered == nullptr && recording_.payload.codec == render::Codec::Mjpeg) {
        const JpegLayout layout = readJpegLayout(bytes);
        if (!layout.refusal.empty()) {
            record_->noteEnding("a frame the JPEG payload cannot carry (" + layout.refusal + ")");
            end(appsrc, {});
            return;
        }
        if (!usesTables(layout, standardHuffmanTables())) {
            recoded = recodeToStandardTables(bytes);
            if (!recoded) {
                record_->noteEnding("a JPEG frame that cannot be re-coded");
                end(appsrc, {});
                return;
            }
            // `bytes` now points into `recoded`, which is declared outside this block so that it
            // lives until the copy below.
            bytes = *recoded;
        }
    }
    GstBuffer* buffer = gathered != nullptr ? gathered : gst_buffer_new_memdup(bytes.data(), bytes.size());
    // Milliseconds to nanoseconds: 40 becomes 40000000.
    const GstClockTime pts = static_cast<GstClockTime>(time) * GST_MSECOND;
    GST_BUFFER_PTS(buffer) = pts;
    GST_BUFFER_DTS(buffer) = pts;
    sentAny_ = true;
    record_->framesSent.fetch_add(1);
    if (newSegment_) {
        // The key frame the seek landed on starts the segment, so nothing
        // downstream clips it away for lying before the time asked for.
        newSegment_ = false;
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        segment.start = pts;
        segment.time = pts;
        segment.position = pts;
        const StreamInfo& info = recording_.session->info();
        segment.duration = static_cast<GstClockTime>(info.duration) * GST_MSECOND;
        GstSample* sample = gst_sample_new(buffer, caps_, &segment, nullptr);
        // The sample holds its own reference to the buffer, and pushing a sample does not consume
        // it, so both references are dropped here. gst_app_src_push_buffer below does take its
        // buffer over.
        gst_buffer_unref(buffer);
        gst_app_src_push_sample(appsrc, sample);
        gst_sample_unref(sample);
        return;
    }
    gst_app_src_push_buffer(appsrc, buffer);
}

void FrameSource::end(GstAppSrc* appsrc, const std::string& how) {
    // Stops feed from asking the session again until a seek clears the flag. `how` is empty when
    // the reason was already noted as the ending.
    ended_ = true;
    if (!how.empty()) {
        record_->noteStreamEnd(how);
    }
    gst_app_src_end_of_stream(appsrc);
}

}  // namespace zevr::serve
