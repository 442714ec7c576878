// The host's format response: passes every answer of the component on to
// its handler, the player.
#pragma once

#include "ref_counted.h"
#include "rma/file_format.h"

namespace zevr::player {

class AnswerHandler {
public:
    virtual ~AnswerHandler() = default;
    virtual void initDone(rma::PN_RESULT status) = 0;
    virtual void packetReady(rma::PN_RESULT status, rma::IRMAPacket* packet) = 0;
    virtual void seekDone(rma::PN_RESULT status) = 0;
    virtual void fileHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) = 0;
    virtual void streamHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) = 0;
    virtual void streamDone(rma::UINT16 stream) = 0;
    // The handler threw: nothing may be thrown into the component.
    virtual void failed(const char* what) noexcept = 0;
};

class FormatResponse final : public RefCounted<rma::IRMAFormatResponse, rma::IID_IUnknown> {
public:
    explicit FormatResponse(AnswerHandler& handler) : handler_(handler) { takeCreationReference(); }

    rma::PN_RESULT RMA_STDCALL InitDone(rma::PN_RESULT status) override;
    rma::PN_RESULT RMA_STDCALL PacketReady(rma::PN_RESULT status, rma::IRMAPacket* packet) override;
    rma::PN_RESULT RMA_STDCALL SeekDone(rma::PN_RESULT status) override;
    rma::PN_RESULT RMA_STDCALL FileHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) override;
    rma::PN_RESULT RMA_STDCALL StreamHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) override;
    rma::PN_RESULT RMA_STDCALL StreamDone(rma::UINT16 stream) override;

private:
    template <class Call>
    rma::PN_RESULT guarded(Call call) noexcept;

    AnswerHandler& handler_;
};

}  // namespace zevr::player
