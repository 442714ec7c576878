/*
 * Gathers seeks, packet counts and frame counts as the calls of a playing arrive. A completed seek
 * leaves a flag that the next packet with a readable fragment clears, by noting its frame in that
 * seek's entry.
 */
#include "play_report.h"

#include <algorithm>

namespace zevr::player {

void PlayReport::seekRefused(rma::UINT32 time, rma::PN_RESULT status) {
    seeks.push_back(Seek{time, true, status, std::nullopt, 0});
}

void PlayReport::seekDone(rma::UINT32 time, rma::PN_RESULT status) {
    seeks.push_back(Seek{time, false, status, std::nullopt, 0});
    awaitingKeyFrame_ = true;
}

void PlayReport::packet(const player::PacketView& packet) {
    ++packets;
    packetBytes += packet.payload.size();
    firstTime = firstTime ? std::min(*firstTime, packet.time) : packet.time;
    lastTime = std::max(lastTime, packet.time);
    // A refused seek may follow a completed one: after 1000 done and 99999 refused, the search
    // from the back skips the refusal and gives the key frame to 1000.
    if (awaitingKeyFrame_ && packet.fragment) {
        // Delivery goes on from where the latest completed seek left it.
        auto latest =
            std::find_if(seeks.rbegin(), seeks.rend(), [](const Seek& seek) { return !seek.refused; });
        if (latest != seeks.rend()) {
            latest->keyFrame = packet.fragment->frameNumber;
            latest->keyFrameTime = packet.time;
        }
        awaitingKeyFrame_ = false;
    }
}

void PlayReport::frame(const player::FrameView& frame) {
    ++frames;
    frameBytes += frame.size;
    if (frame.uncompressed) {
        ++uncompressedFrames;
    }
}

}  // namespace zevr::player
