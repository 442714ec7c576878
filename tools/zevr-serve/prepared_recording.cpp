/*
 * Takes a requested path through a chain of checks, each returning a Refusal at once when it
 * fails: path, folder lookup, file, session, stream format, payload and, for MJPEG, the first
 * frame. Failures up to the rewind of the file answer 404, those after it 415. The file's start is
 * read here for the stream format before the session takes the open file over. On success the
 * result owns the session and any frame already read.
 */
#include "prepared_recording.h"

#include "jpeg_layout.h"
#include "request_path.h"
#include "stream_format.h"

namespace zevr::serve {

namespace {

constexpr unsigned kNotFound = 404;
constexpr unsigned kUnsupportedMediaType = 415;

Refusal refuse(unsigned status, std::string reason) {
    return Refusal{status, std::move(reason)};
}

}  // namespace

std::string jpegRefusal(std::span<const std::uint8_t> frame) {
    return readJpegLayout(frame).refusal;
}

Preparation prepareRecording(RMACreateInstanceFunction entry, const FolderGuard& folder,
                             const std::string& urlPath) {
    const std::optional<std::string> relative = recordingPath(urlPath);
    if (!relative) {
        return refuse(kNotFound, "a path that leaves the folder or is malformed");
    }
    const std::optional<std::string> resolved = folder.resolve(*relative);
    if (!resolved) {
        return refuse(kNotFound, "no recording there inside the folder");
    }
    player::NativeFile::Opened opened = player::NativeFile::open(*resolved);
    if (!opened.file) {
        return refuse(kNotFound, opened.error);
    }
    player::NativeFile file = std::move(*opened.file);

    // Has to be read before the session opens, because the file is moved into it below.
    std::vector<std::uint8_t> region(render::kHeaderRegionSize);
    const std::optional<std::size_t> got = file.read(region.data(), region.size());
    // A failed read leaves the region empty and a short one cuts it to the bytes that came, so the
    // format is parsed from real bytes only.
    region.resize(got.value_or(0));
    if (!file.seek(0)) {
        return refuse(kNotFound, "the file cannot be read");
    }

    // The session opens before the region is parsed, so for a file that is no recording the log
    // gets the module's own reason.
    RecordingSession::Opened session = RecordingSession::open(entry, std::move(file));
    if (!session.session) {
        return refuse(kUnsupportedMediaType, session.error);
    }
    const std::optional<render::StreamFormat> format = render::readStreamFormat(region);
    if (!format) {
        return refuse(kUnsupportedMediaType, "no stream format in the header");
    }
    const std::optional<RtpPayload> payload = payloadFor(render::codecForFourCC(format->compression));
    if (!payload) {
        return refuse(kUnsupportedMediaType,
                      "no RTP payload here for the FourCC '" + fourCCText(format->compression) + "'");
    }

    PreparedRecording prepared;
    prepared.path = *relative;
    prepared.payload = *payload;
    prepared.extraData = format->extraData;
    if (payload->codec == render::Codec::Mjpeg) {
        // Gathered in memory of its own, which the prepared recording then
        // holds until the frame is sent: no copy stays with the session.
        RecordingSession::Frame frame;
        VectorStore store;
        const RecordingSession::Step step = session.session->nextFrame(frame, store);
        if (step == RecordingSession::Step::Frame) {
            const std::string problem = jpegRefusal(frame.bytes);
            if (!problem.empty()) {
                return refuse(kUnsupportedMediaType, "JPEG frames the RTP payload cannot carry: " + problem);
            }
            prepared.haveFirstFrame = true;
            prepared.firstFrameTime = frame.time;
            // The check above reads frame.bytes in the store's memory, so the frame is taken out
            // only after it.
            prepared.firstFrame = store.take(frame.bytes.size());
        } else if (step == RecordingSession::Step::Fault) {
            return refuse(kUnsupportedMediaType, session.session->fault());
        } else if (!session.session->report().empty()) {
            // A stream that ends with no frame and no report is still accepted, with
            // haveFirstFrame left false.
            return refuse(kUnsupportedMediaType, session.session->report());
        }
    }
    prepared.session = std::move(session.session);
    return prepared;
}

}  // namespace zevr::serve
