// A host around one component that checks, on every step, what the fuzz
// targets promise: each answer owed to a waiting request, each packet well
// formed, no reference operation on a released host object, and at the end
// every host object given back exactly as often as it was referenced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/answer_account.h"
#include "fuzz/packet_rules.h"
#include "host/host.h"
#include "rma/rma.h"

namespace zevr::fuzz {

class WatchedPlay {
public:
    WatchedPlay(std::vector<std::uint8_t> file, host::HostOptions options);
    WatchedPlay(const WatchedPlay&) = delete;
    WatchedPlay& operator=(const WatchedPlay&) = delete;
    // Gives back whatever the host still holds, without the final checks.
    ~WatchedPlay();

    host::Host& host() noexcept { return host_; }
    PacketRules& rules() noexcept { return rules_; }
    const AnswerAccount& account() const noexcept { return account_; }
    // Runs inside every answer, after the answer has been checked.
    std::function<void(const host::FormatResponse::Event&)> inside;
    // How deep answers are nested in answers right now.
    unsigned answerDepth() const noexcept { return answerDepth_; }

    // False once the host has let go of its last reference.
    bool holding() const noexcept { return plugin_ != nullptr; }

    // The requests; each is accounted for when the component accepts it.
    rma::PN_RESULT initPlugin(rma::IUnknown* context);
    rma::PN_RESULT initFileFormat(bool withResponse, bool withFile);
    rma::PN_RESULT getFileHeader();
    rma::PN_RESULT getStreamHeader(rma::UINT16 stream);
    rma::PN_RESULT getPacket(rma::UINT16 stream);
    rma::PN_RESULT seek(rma::UINT32 time);
    rma::PN_RESULT close();

    // Completions made by the host itself rather than by its file object:
    // unasked, repeated or stale ones.
    rma::PN_RESULT initDone(rma::PN_RESULT status);
    rma::PN_RESULT seekDone(rma::PN_RESULT status);
    rma::PN_RESULT readDone(rma::PN_RESULT status, rma::IRMABuffer* buffer);
    rma::PN_RESULT closeDone(rma::PN_RESULT status);
    rma::PN_RESULT writeDone(rma::PN_RESULT status);

    // A further reference through one of the three faces, and its release.
    void addReference(unsigned face);
    void dropReference();
    // The host's last Release: every reference it holds.
    void releaseAll();

    // Checks after every host step: no reference error so far.
    void checkStep();
    // The last Release if not made yet, the file object's queued
    // completions dropped, then the ledger must be clean.
    void finish();

private:
    rma::PN_RESULT request(Request kind, const std::function<rma::PN_RESULT()>& call);
    void answered(const host::FormatResponse::Event& event);
    void traceDisplaced(const AnswerAccount& before) const;

    host::Host host_;
    rma::IRMAPlugin* plugin_ = nullptr;  // the creation reference
    rma::IRMAFileFormatObject* format_ = nullptr;
    rma::IRMAFileResponse* fileResponse_ = nullptr;
    std::vector<rma::IUnknown*> extra_;
    AnswerAccount account_;
    PacketRules rules_;
    std::size_t answers_ = 0;
    unsigned answerDepth_ = 0;
    bool finished_ = false;
};

}  // namespace zevr::fuzz
