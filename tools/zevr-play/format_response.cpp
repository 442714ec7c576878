/*
 * Passes each answer to the handler through one wrapper, which turns exceptions into a result code
 * so that none reaches the caller.
 */
#include "format_response.h"

#include <exception>

namespace zevr::player {

// The handler's failed() hears of the exception before PNR_UNEXPECTED is returned. It must not
// throw itself: guarded is noexcept, so a second exception would end the program. PNR_OK means
// only that the handler returned, whatever status it was given.
template <class Call>
rma::PN_RESULT FormatResponse::guarded(Call call) noexcept {
    try {
        call();
        return rma::PNR_OK;
    } catch (const std::exception& e) {
        handler_.failed(e.what());
    } catch (...) {
        handler_.failed("unknown failure");
    }
    return rma::PNR_UNEXPECTED;
}

rma::PN_RESULT FormatResponse::InitDone(rma::PN_RESULT status) {
    return guarded([&] { handler_.initDone(status); });
}

rma::PN_RESULT FormatResponse::PacketReady(rma::PN_RESULT status, rma::IRMAPacket* packet) {
    return guarded([&] { handler_.packetReady(status, packet); });
}

rma::PN_RESULT FormatResponse::SeekDone(rma::PN_RESULT status) {
    return guarded([&] { handler_.seekDone(status); });
}

rma::PN_RESULT FormatResponse::FileHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) {
    return guarded([&] { handler_.fileHeaderReady(status, header); });
}

rma::PN_RESULT FormatResponse::StreamHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) {
    return guarded([&] { handler_.streamHeaderReady(status, header); });
}

rma::PN_RESULT FormatResponse::StreamDone(rma::UINT16 stream) {
    return guarded([&] { handler_.streamDone(stream); });
}

}  // namespace zevr::player
