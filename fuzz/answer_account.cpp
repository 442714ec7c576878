#include "fuzz/answer_account.h"

namespace zevr::fuzz {

using EventKind = host::FormatResponse::EventKind;

void AnswerAccount::accepted(Request request) noexcept {
    switch (request) {
        case Request::Open:
            open_ = 1;
            fileHeader_ = streamHeader_ = packet_ = seek_ = 0;
            indexFailureEnded_ = false;
            break;
        case Request::FileHeader: ++fileHeader_; break;
        case Request::StreamHeader: ++streamHeader_; break;
        case Request::Packet: ++packet_; break;
        case Request::Seek:
            seek_ = 1;
            fileHeader_ = streamHeader_ = packet_ = 0;
            indexFailureEnded_ = false;
            break;
    }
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

std::string AnswerAccount::answer(EventKind kind) {
    bool owed = false;
    switch (kind) {
        case EventKind::InitDone: owed = take(open_); break;
        case EventKind::FileHeaderReady: owed = take(fileHeader_); break;
        case EventKind::StreamHeaderReady:
            owed = take(streamHeader_);
            indexFailureEnded_ = false;
            break;
        case EventKind::PacketReady: owed = take(packet_); break;
        case EventKind::SeekDone: owed = take(seek_); break;
        case EventKind::StreamDone:
            if (take(packet_)) {
                owed = true;
            } else if (streamHeader_ > 0 && !indexFailureEnded_) {
                indexFailureEnded_ = true;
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
    return open_ + fileHeader_ + streamHeader_ + packet_ + seek_;
}

std::string AnswerAccount::describeWaiting() const {
    return "waiting: open " + std::to_string(open_) + ", file header " + std::to_string(fileHeader_) +
           ", stream header " + std::to_string(streamHeader_) + ", packet " + std::to_string(packet_) +
           ", seek " + std::to_string(seek_);
}

}  // namespace zevr::fuzz
