/*
 * Balances requests against answers with one counter per kind of request. Accepting a request
 * raises its counter, and an arriving answer lowers it; an answer that finds nothing to lower is
 * reported as text, while an empty string means all is well. A reopen or a seek first moves the
 * counts it displaces into a separate tally, so they no longer wait. A stream header whose index
 * failed leaves its counter for a stack of depths until its second answer comes.
 */
#include "fuzz/answer_account.h"

namespace zevr::fuzz {

using EventKind = host::FormatResponse::EventKind;

const char* displacementName(Displacement displacement) noexcept {
    switch (displacement) {
        case Displacement::OpenByReopen: return "open displaced by InitFileFormat";
        case Displacement::FileHeaderByReopen: return "file header displaced by InitFileFormat";
        case Displacement::FileHeaderBySeek: return "file header displaced by Seek";
        case Displacement::StreamHeaderByReopen: return "stream header displaced by InitFileFormat";
        case Displacement::StreamHeaderBySeek: return "stream header displaced by Seek";
        case Displacement::FrameReadByReopen: return "frame read displaced by InitFileFormat";
        case Displacement::FrameReadBySeek: return "frame read displaced by Seek";
        case Displacement::SeekByReopen: return "seek displaced by InitFileFormat";
        case Displacement::SeekBySeek: return "seek displaced by Seek";
        case Displacement::Count: break;
    }
    return "?";
}

void AnswerAccount::displace(std::size_t& count, Displacement displacement) noexcept {
    // An idle counter adds nothing, so the tally holds only requests that really lost their
    // answer.
    if (count == 0) {
        return;
    }
    displaced_[static_cast<std::size_t>(displacement)] += count;
    count = 0;
}

std::string AnswerAccount::accepted(Request request) {
    switch (request) {
        case Request::Open:
            // An earlier open is displaced too, so at most one open waits. indexFailureDepths_ is
            // left alone, as those answers are still to come.
            displace(open_, Displacement::OpenByReopen);
            displace(fileHeader_, Displacement::FileHeaderByReopen);
            displace(streamHeader_, Displacement::StreamHeaderByReopen);
            displace(packet_, Displacement::FrameReadByReopen);
            displace(seek_, Displacement::SeekByReopen);
            open_ = 1;
            break;
        case Request::FileHeader: ++fileHeader_; break;
        case Request::StreamHeader: ++streamHeader_; break;
        case Request::Packet: ++packet_; break;
        case Request::Seek:
            // The index of the file opened last is not loaded while its open
            // waits, and another file's index is not this file's.
            if (open_ != 0) {
                // Returns before anything is displaced, so the counters stay as they were and this
                // Seek is not counted.
                return "a Seek was accepted while the open waits (" + describeWaiting() + ")";
            }
            displace(fileHeader_, Displacement::FileHeaderBySeek);
            displace(streamHeader_, Displacement::StreamHeaderBySeek);
            displace(packet_, Displacement::FrameReadBySeek);
            displace(seek_, Displacement::SeekBySeek);
            seek_ = 1;
            break;
    }
    return {};
}

namespace {
bool take(std::size_t& count) noexcept {
    if (count == 0) {
        return false;
    }
    --count;
    return true;
}
}  // namespace

std::string AnswerAccount::answer(EventKind kind, unsigned depth) {
    bool owed = false;
    switch (kind) {
        case EventKind::InitDone: owed = take(open_); break;
        case EventKind::FileHeaderReady: owed = take(fileHeader_); break;
        case EventKind::StreamHeaderReady:
            // Only the same depth matches. If StreamDone came at depth 0 and the host asks for a
            // stream header from inside it, that answer comes at depth 1 and takes from
            // streamHeader_; the later one at depth 0 pops the entry.
            if (!indexFailureDepths_.empty() && indexFailureDepths_.back() == depth) {
                indexFailureDepths_.pop_back();
                owed = true;
            } else {
                owed = take(streamHeader_);
            }
            break;
        case EventKind::PacketReady: owed = take(packet_); break;
        case EventKind::SeekDone: owed = take(seek_); break;
        case EventKind::StreamDone:
            // A waiting packet is settled first; only without one does StreamDone count as an
            // index failure. With neither waiting, it is reported as unasked.
            if (take(packet_)) {
                owed = true;
            } else if (take(streamHeader_)) {
                // The request moves from the counter to the stack, so it still counts as waiting
                // until its StreamHeaderReady.
                indexFailureDepths_.push_back(depth);
                owed = true;
            }
            break;
    }
    if (owed) {
        return {};
    }
    return std::string(host::eventKindName(kind)) + " answers no waiting request (" + describeWaiting() + ")";
}

std::size_t AnswerAccount::waiting() const noexcept {
    return open_ + fileHeader_ + streamHeader_ + indexFailureDepths_.size() + packet_ + seek_;
}

std::string AnswerAccount::describeWaiting() const {
    return "waiting: open " + std::to_string(open_) + ", file header " + std::to_string(fileHeader_) +
           ", stream header " + std::to_string(streamHeader_ + indexFailureDepths_.size()) + ", packet " +
           std::to_string(packet_) + ", seek " + std::to_string(seek_);
}

}  // namespace zevr::fuzz
