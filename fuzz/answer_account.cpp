#include "fuzz/answer_account.h"

namespace zevr::fuzz {

using EventKind = host::FormatResponse::EventKind;

void AnswerAccount::accepted(Request request) noexcept {
    switch (request) {
        case Request::Open:
            open_ = 1;
            fileHeader_ = packet_ = seek_ = 0;
            displaceStreamHeaders();
            break;
        case Request::FileHeader: ++fileHeader_; break;
        case Request::StreamHeader: ++streamHeader_; break;
        case Request::Packet: ++packet_; break;
        case Request::Seek:
            seek_ = 1;
            fileHeader_ = packet_ = 0;
            displaceStreamHeaders();
            break;
    }
}

// A stream header whose index failure has ended the stream is already being
// answered (see indexFailureDepths_), so it is not displaced.
void AnswerAccount::displaceStreamHeaders() noexcept {
    streamHeader_ = 0;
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
            if (take(packet_)) {
                owed = true;
            } else if (take(streamHeader_)) {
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
