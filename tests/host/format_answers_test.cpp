#include "host/format_answers.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "rma/result.h"

namespace zevr::host {
namespace {

// IUnknown for the responder, with nothing counted: the test holds it.
class PlainIdentity : public rma::IRMAFormatResponse {
public:
    rma::PN_RESULT RMA_STDCALL QueryInterface(const rma::GUID&, void** object) override {
        *object = nullptr;
        return rma::PNR_NOINTERFACE;
    }
    rma::UINT32 RMA_STDCALL AddRef() override { return 1; }
    rma::UINT32 RMA_STDCALL Release() override { return 1; }
};

// Writes down every answer as one line, and throws on request.
class AnswerLog final : public FormatAnswers {
public:
    std::vector<std::string> lines;
    std::function<void()> during;  // runs inside every answer, after its line

    void initDone(rma::PN_RESULT status) override { add("initDone " + std::to_string(status)); }
    void packetReady(rma::PN_RESULT status, rma::IRMAPacket* packet) override {
        add("packetReady " + std::to_string(status) + (packet == packetSeen ? " packet" : " other"));
    }
    void seekDone(rma::PN_RESULT status) override { add("seekDone " + std::to_string(status)); }
    void fileHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) override {
        add("fileHeaderReady " + std::to_string(status) + (header == valuesSeen ? " values" : " other"));
    }
    void streamHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) override {
        add("streamHeaderReady " + std::to_string(status) + (header == valuesSeen ? " values" : " other"));
    }
    void streamDone(rma::UINT16 stream) override { add("streamDone " + std::to_string(stream)); }
    void failed(const char* what) noexcept override { lines.push_back(std::string("failed: ") + what); }

    rma::IRMAPacket* packetSeen = nullptr;
    rma::IRMAValues* valuesSeen = nullptr;

private:
    void add(std::string line) {
        lines.push_back(std::move(line));
        if (during) {
            during();
        }
    }
};

// Stand-ins whose addresses only are compared; never called.
rma::IRMAPacket* const kPacket = reinterpret_cast<rma::IRMAPacket*>(0x1000);
rma::IRMAValues* const kValues = reinterpret_cast<rma::IRMAValues*>(0x2000);

struct AnswerCase {
    const char* name;
    std::function<rma::PN_RESULT(rma::IRMAFormatResponse&)> answer;
    std::string line;  // what the handler is told
};

std::vector<AnswerCase> answerCases() {
    const std::string invalid = std::to_string(rma::PNR_INVALID_FILE);
    return {
        {"InitDone", [](auto& r) { return r.InitDone(rma::PNR_INVALID_FILE); }, "initDone " + invalid},
        {"PacketReady", [](auto& r) { return r.PacketReady(rma::PNR_OK, kPacket); }, "packetReady 0 packet"},
        {"SeekDone", [](auto& r) { return r.SeekDone(rma::PNR_INVALID_FILE); }, "seekDone " + invalid},
        {"FileHeaderReady", [](auto& r) { return r.FileHeaderReady(rma::PNR_OK, kValues); },
         "fileHeaderReady 0 values"},
        {"StreamHeaderReady", [](auto& r) { return r.StreamHeaderReady(rma::PNR_INVALID_FILE, kValues); },
         "streamHeaderReady " + invalid + " values"},
        {"StreamDone", [](auto& r) { return r.StreamDone(7); }, "streamDone 7"},
    };
}

// Each check runs with the handler called through FormatAnswers and, as
// zevr-play calls its player, directly as its own final class.
template <class Answers>
void expectEachAnswerHandedOn() {
    for (const AnswerCase& c : answerCases()) {
        SCOPED_TRACE(c.name);
        AnswerLog log;
        log.packetSeen = kPacket;
        log.valuesSeen = kValues;
        FormatResponder<PlainIdentity, Answers> responder(log);
        EXPECT_EQ(c.answer(responder), rma::PNR_OK);
        EXPECT_EQ(log.lines, std::vector<std::string>{c.line});
    }
}

template <class Answers>
void expectThrowsToldAndRefused() {
    struct Throw {
        const char* name;
        std::function<void()> raise;
        std::string told;
    };
    const Throw throws[] = {
        {"std::exception", [] { throw std::runtime_error("no room"); }, "failed: no room"},
        {"anything else", [] { throw 42; }, "failed: unknown failure"},
    };
    for (const Throw& t : throws) {
        for (const AnswerCase& c : answerCases()) {
            SCOPED_TRACE(std::string(t.name) + " in " + c.name);
            AnswerLog log;
            log.packetSeen = kPacket;
            log.valuesSeen = kValues;
            log.during = t.raise;
            FormatResponder<PlainIdentity, Answers> responder(log);
            EXPECT_EQ(c.answer(responder), rma::PNR_UNEXPECTED);
            EXPECT_EQ(log.lines, (std::vector<std::string>{c.line, t.told}));
        }
    }
}

TEST(FormatResponder, HandsEachAnswerToItsHandlerWithItsArguments) {
    {
        SCOPED_TRACE("through FormatAnswers");
        expectEachAnswerHandedOn<FormatAnswers>();
    }
    {
        SCOPED_TRACE("to the handler's own class");
        expectEachAnswerHandedOn<AnswerLog>();
    }
}

TEST(FormatResponder, AHandlerThatThrowsIsToldAndTheAnswerRefused) {
    {
        SCOPED_TRACE("through FormatAnswers");
        expectThrowsToldAndRefused<FormatAnswers>();
    }
    {
        SCOPED_TRACE("to the handler's own class");
        expectThrowsToldAndRefused<AnswerLog>();
    }
}

}  // namespace
}  // namespace zevr::host
