// The six answers of a file-format component as a C++ interface, and the
// IRMAFormatResponse that hands them to one. Both hosts answer through it:
// the test host's FormatResponse, which records every answer, and
// zevr-play's, which passes them straight on to the player.
#pragma once

#include <exception>
#include <type_traits>

#include "rma/file_format.h"

namespace zevr::host {

class FormatAnswers {
public:
    virtual ~FormatAnswers() = default;
    virtual void initDone(rma::PN_RESULT status) = 0;
    virtual void packetReady(rma::PN_RESULT status, rma::IRMAPacket* packet) = 0;
    virtual void seekDone(rma::PN_RESULT status) = 0;
    virtual void fileHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) = 0;
    virtual void streamHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) = 0;
    virtual void streamDone(rma::UINT16 stream) = 0;
    // An answer threw; it returns PNR_UNEXPECTED to the component, since
    // nothing may be thrown into it.
    virtual void failed(const char* what) noexcept = 0;
};

// `Identity` supplies IUnknown for IRMAFormatResponse, and with it the
// host's way of counting references (the test host's ledger, zevr-play's
// plain count). `Answers` is FormatAnswers or a final class of it, whose
// answers are then called directly rather than through its virtual table
// (such a class makes the responder a friend when its answers are private).
template <class Identity, class Answers = FormatAnswers>
class FormatResponder : public Identity {
public:
    explicit FormatResponder(Answers& answers) noexcept : answers_(answers) {
        static_assert(std::is_base_of_v<FormatAnswers, Answers>);
    }

    rma::PN_RESULT RMA_STDCALL InitDone(rma::PN_RESULT status) override {
        return pass([&] { answers_.initDone(status); });
    }
    rma::PN_RESULT RMA_STDCALL PacketReady(rma::PN_RESULT status, rma::IRMAPacket* packet) override {
        return pass([&] { answers_.packetReady(status, packet); });
    }
    rma::PN_RESULT RMA_STDCALL SeekDone(rma::PN_RESULT status) override {
        return pass([&] { answers_.seekDone(status); });
    }
    rma::PN_RESULT RMA_STDCALL FileHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) override {
        return pass([&] { answers_.fileHeaderReady(status, header); });
    }
    rma::PN_RESULT RMA_STDCALL StreamHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) override {
        return pass([&] { answers_.streamHeaderReady(status, header); });
    }
    rma::PN_RESULT RMA_STDCALL StreamDone(rma::UINT16 stream) override {
        return pass([&] { answers_.streamDone(stream); });
    }

private:
    template <class Answer>
    rma::PN_RESULT pass(Answer answer) noexcept {
        try {
            answer();
            return rma::PNR_OK;
        } catch (const std::exception& e) {
            answers_.failed(e.what());
        } catch (...) {
            answers_.failed("unknown failure");
        }
        return rma::PNR_UNEXPECTED;
    }

    Answers& answers_;
};

}  // namespace zevr::host
