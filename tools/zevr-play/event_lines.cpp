/*
 * Turns each player event into one line of JSON on the output stream. Every handler builds an
 * object that carries the event's name, adds its own fields directly or through the helpers from
 * json_values.h, and passes it to write. No state is kept between events, so the lines come out in
 * the order of the calls.
 */
#include "event_lines.h"

#include <stdexcept>

#include "json_values.h"

namespace zevr::player {

namespace {

Json event(const char* name) {
    Json line = Json::object();
    line["event"] = name;
    return line;
}

}  // namespace

template <class JsonValue>
void EventLines::write(const JsonValue& line) {
    // Text and newline go out in one call, so the length check covers the whole line. Nothing is
    // flushed here: a success may only mean that the stream has buffered the line.
    const std::string text = jsonLine(line) + "\n";
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) {
        // Handlers do not catch this, so a failed write reaches whoever delivered the event.
        throw std::runtime_error("cannot write the events");
    }
}

void EventLines::pluginInfo(const player::PluginInfo& info) {
    Json line = event("plugin-info");
    addPluginFields(line, info);
    write(line);
}

void EventLines::formatInfo(const player::FormatInfo& info) {
    Json line = event("format-info");
    addFormatFields(line, info);
    write(line);
}

void EventLines::initDone(rma::PN_RESULT status) {
    Json line = event("init-done");
    line["status"] = statusJson(status);
    write(line);
}

void EventLines::fileHeader(const player::Header& header) {
    Json line = event("file-header");
    line["status"] = statusJson(header.status);
    // A header that never came is written as null, which keeps it distinct from one without
    // properties; the status is written either way.
    line["properties"] = header.present ? propertiesJson(header) : Json(nullptr);
    write(line);
}

void EventLines::streamHeader(const player::Header& header) {
    Json line = event("stream-header");
    line["status"] = statusJson(header.status);
    line["properties"] = header.present ? propertiesJson(header) : Json(nullptr);
    write(line);
}

void EventLines::seekRefused(rma::UINT32 time, rma::PN_RESULT status) {
    Json line = event("seek-refused");
    line["time"] = time;
    line["status"] = statusJson(status);
    write(line);
}

// The time is ignored, so the line tells only how the seek ended, whereas a refused seek also
// names its time.
void EventLines::seekDone(rma::UINT32, rma::PN_RESULT status) {
    Json line = event("seek-done");
    line["status"] = statusJson(status);
    write(line);
}

void EventLines::packet(const player::PacketView& packet) {
    Json line = event("packet");
    addPacketFields(line, packet);
    write(line);
}

void EventLines::frame(const player::FrameView& frame) {
    Json line = event("frame");
    line["frame"] = frame.frameNumber;
    line["time"] = frame.time;
    line["size"] = frame.size;
    // Written as the number 1 or 0, not as a JSON boolean.
    line["uncompressed"] = frame.uncompressed ? 1 : 0;
    write(line);
}

void EventLines::fragmentFault(const player::FragmentFault& fault) {
    Json line = event("fragment-error");
    addFaultFields(line, fault);
    write(line);
}

void EventLines::streamDone(rma::UINT16 stream) {
    Json line = event("stream-done");
    line["stream"] = stream;
    write(line);
}

void EventLines::streamEndedEarly(const player::EarlyEnd& end) {
    // An early end goes out as a warning, not as an error.
    Json line = event("warning");
    addEarlyEndFields(line, end);
    write(line);
}

void EventLines::errorReport(const player::ErrorReport& report) {
    Json line = event("error");
    addErrorFields(line, report);
    write(line);
}

void EventLines::decodeError(std::uint32_t frame, const std::string& text) {
    Json line = event("decode-error");
    line["frame"] = frame;
    line["text"] = text;
    write(line);
}

void EventLines::hostError(const std::string& text) {
    Json line = event("host-error");
    line["text"] = text;
    write(line);
}

}  // namespace zevr::player
