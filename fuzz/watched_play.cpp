/*
 * Drives one component as its host and checks it step by step. Requests that can be answered go
 * through request(), which books them in account_ before the call and takes the booking back on
 * refusal. Answers come in through answered(), possibly inside that same call, and are settled
 * against the same account and the packet rules. Once releaseAll() has cleared plugin_, holding()
 * is false and further requests return PNR_UNEXPECTED without reaching the component. finish()
 * belongs at the end, as it judges the ledger; without it the destructor only cleans up.
 */
#include "fuzz/watched_play.h"

#include "fuzz/fuzz_check.h"
#include "fuzz/trace.h"

extern "C" rma::PN_RESULT RMA_STDCALL RMACreateInstance(rma::IUnknown** object);

namespace zevr::fuzz {

using EventKind = host::FormatResponse::EventKind;

WatchedPlay::WatchedPlay(std::vector<std::uint8_t> file, host::HostOptions options)
    : host_(std::move(file), options) {
    rma::IUnknown* unknown = nullptr;
    check(RMACreateInstance(&unknown) == rma::PNR_OK && unknown != nullptr, "RMACreateInstance failed");
    // The faces are looked up once; their references go back at once, so the
    // creation reference is the host's only one.
    unknown->QueryInterface(rma::IID_IRMAPlugin, reinterpret_cast<void**>(&plugin_));
    unknown->QueryInterface(rma::IID_IRMAFileFormatObject, reinterpret_cast<void**>(&format_));
    unknown->QueryInterface(rma::IID_IRMAFileResponse, reinterpret_cast<void**>(&fileResponse_));
    // The members start as null, so a face that was not handed out shows here without looking at
    // each QueryInterface result.
    check(plugin_ != nullptr && format_ != nullptr && fileResponse_ != nullptr, "a face is missing");
    plugin_->Release();
    format_->Release();
    fileResponse_->Release();
    // AddRef has to report 2 and Release 1; a higher count would mean that a reference from the
    // lookups above was not given back.
    check(unknown->AddRef() == 2 && unknown->Release() == 1, "the creation reference is not the only one");
    // The callback captures this, so the object must not move or be copied while it is installed.
    host_.response().onAnswer = [this](const host::FormatResponse::Event& event) { answered(event); };
}

WatchedPlay::~WatchedPlay() {
    if (finished_) {
        return;
    }
    // The callbacks go before the last Release, so that an answer given during it cannot run
    // checks or the target's code on an object being destroyed.
    host_.response().onAnswer = nullptr;
    inside = nullptr;
    if (holding()) {
        releaseAll();
    }
    host_.file().discardPending();
}

// The answer is settled with the account and the packet rules before inside runs, because inside
// may make new requests whose answers nest in this one and need both up to date.
void WatchedPlay::answered(const host::FormatResponse::Event& event) {
    ++answers_;
    // The width argument indents by two columns for each level of nesting. The temporary string
    // behind c_str() lives until the whole call ends.
    trace("%*s<- %s status %08x%s", static_cast<int>(2 * answerDepth_), "", host::eventKindName(event.kind),
          event.status,
          event.kind == EventKind::PacketReady ? (" time " + std::to_string(event.time)).c_str() : "");
    const std::string owed = account_.answer(event.kind, answerDepth_);
    check(owed.empty(), owed);
    if (event.kind == EventKind::PacketReady) {
        const std::string broken = rules_.take(event);
        check(broken.empty(), broken);
    } else if (event.kind == EventKind::StreamDone) {
        check(event.stream == 0, "StreamDone for stream " + std::to_string(event.stream));
        rules_.restart();
    }
    checkStep();
    if (inside) {
        // Raised only around inside: a request made there and answered at once is seen at depth 1,
        // while the outer answer was seen at depth 0.
        ++answerDepth_;
        inside(event);
        --answerDepth_;
    }
}

// The request is counted as waiting before the call, since its answer may
// come inside it; a refused request has no effect, so neither any answer
// nor the accounting may survive it.
rma::PN_RESULT WatchedPlay::request(Request kind, const std::function<rma::PN_RESULT()>& call) {
    if (!holding()) {
        return rma::PNR_UNEXPECTED;
    }
    const AnswerAccount accountBefore = account_;
    // Copies the counts and any half-built frame too, since the restart below would lose that
    // frame even if the component then refuses.
    const PacketRules rulesBefore = rules_;
    const std::size_t answersBefore = answers_;
    // The verdict is only kept here, because it counts against the component only if it accepts
    // the request; refusing such a request is allowed.
    const std::string wrongIfAccepted = account_.accepted(kind);
    if (kind == Request::Seek || kind == Request::Open) {
        // Done before the call: packets may already arrive inside it, and a later restart would
        // throw away the start of a new frame.
        rules_.restart();
    }
    const rma::PN_RESULT result = call();
    trace("%*s   request %d -> %08x", static_cast<int>(2 * answerDepth_), "", static_cast<int>(kind), result);
    if (result != rma::PNR_OK) {
        // Has to come before the restore, which would wipe out the accounting of an answer that
        // did arrive.
        check(answers_ == answersBefore, "a refused request was answered");
        account_ = accountBefore;
        rules_ = rulesBefore;
    } else {
        check(wrongIfAccepted.empty(), wrongIfAccepted);
        traceDisplaced(accountBefore);
    }
    checkStep();
    return result;
}

// Only reports, by comparing the counts from before and after the request, which kinds of
// displacement it caused; nothing is checked. The cast needs the enum's values to run from 0 up to
// Count without gaps.
void WatchedPlay::traceDisplaced(const AnswerAccount& before) const {
    for (std::size_t i = 0; i < static_cast<std::size_t>(Displacement::Count); ++i) {
        const auto displacement = static_cast<Displacement>(i);
        if (account_.displaced(displacement) != before.displaced(displacement)) {
            trace("%*s   no answer owed: %s", static_cast<int>(2 * answerDepth_), "",
                  displacementName(displacement));
        }
    }
}

rma::PN_RESULT WatchedPlay::initPlugin(rma::IUnknown* context) {
    if (!holding()) {
        return rma::PNR_UNEXPECTED;
    }
    const rma::PN_RESULT result = plugin_->InitPlugin(context);
    checkStep();
    return result;
}

// Without a file the call goes round request(), so no answer is booked and the result is returned
// unjudged. A missing response alone is still booked as an open.
rma::PN_RESULT WatchedPlay::initFileFormat(bool withResponse, bool withFile) {
    if (!holding()) {
        return rma::PNR_UNEXPECTED;
    }
    rma::IRMAFormatResponse* response = withResponse ? host_.formatResponse() : nullptr;
    rma::IRMAFileObject* file = withFile ? host_.fileObject() : nullptr;
    if (!withFile) {
        const rma::PN_RESULT result = format_->InitFileFormat(nullptr, response, nullptr);
        checkStep();
        return result;
    }
    return request(Request::Open, [&] { return format_->InitFileFormat(nullptr, response, file); });
}

rma::PN_RESULT WatchedPlay::getFileHeader() {
    return request(Request::FileHeader, [&] { return format_->GetFileHeader(); });
}

rma::PN_RESULT WatchedPlay::getStreamHeader(rma::UINT16 stream) {
    return request(Request::StreamHeader, [&] { return format_->GetStreamHeader(stream); });
}

rma::PN_RESULT WatchedPlay::getPacket(rma::UINT16 stream) {
    return request(Request::Packet, [&] { return format_->GetPacket(stream); });
}

rma::PN_RESULT WatchedPlay::seek(rma::UINT32 time) {
    return request(Request::Seek, [&] { return format_->Seek(time); });
}

// Close books nothing in the account and may not be refused, unlike the calls that go through
// request(). A frame in progress is dropped beforehand, so packets after a new open start fresh.
rma::PN_RESULT WatchedPlay::close() {
    if (!holding()) {
        return rma::PNR_UNEXPECTED;
    }
    rules_.restart();
    const rma::PN_RESULT result = format_->Close();
    check(result == rma::PNR_OK, "Close refused");
    checkStep();
    return result;
}

// The component may refuse this completion: the result is returned unjudged, as in seekDone() and
// readDone(), while closeDone() and writeDone() insist on PNR_OK.
rma::PN_RESULT WatchedPlay::initDone(rma::PN_RESULT status) {
    if (!holding()) {
        return rma::PNR_UNEXPECTED;
    }
    const rma::PN_RESULT result = fileResponse_->InitDone(status);
    checkStep();
    return result;
}

rma::PN_RESULT WatchedPlay::seekDone(rma::PN_RESULT status) {
    if (!holding()) {
        return rma::PNR_UNEXPECTED;
    }
    const rma::PN_RESULT result = fileResponse_->SeekDone(status);
    checkStep();
    return result;
}

rma::PN_RESULT WatchedPlay::readDone(rma::PN_RESULT status, rma::IRMABuffer* buffer) {
    if (!holding()) {
        return rma::PNR_UNEXPECTED;
    }
    const rma::PN_RESULT result = fileResponse_->ReadDone(status, buffer);
    checkStep();
    return result;
}

rma::PN_RESULT WatchedPlay::closeDone(rma::PN_RESULT status) {
    if (!holding()) {
        return rma::PNR_UNEXPECTED;
    }
    const rma::PN_RESULT result = fileResponse_->CloseDone(status);
    check(result == rma::PNR_OK, "CloseDone refused");
    return result;
}

rma::PN_RESULT WatchedPlay::writeDone(rma::PN_RESULT status) {
    if (!holding()) {
        return rma::PNR_UNEXPECTED;
    }
    const rma::PN_RESULT result = fileResponse_->WriteDone(status);
    check(result == rma::PNR_OK, "WriteDone refused");
    return result;
}

// One number picks both the face, by its remainder of 3, and the way, by its parity: 3 takes
// plugin_ through QueryInterface, 4 takes format_ through AddRef.
void WatchedPlay::addReference(unsigned face) {
    if (!holding()) {
        return;
    }
    rma::IUnknown* faces[] = {plugin_, format_, fileResponse_};
    rma::IUnknown* chosen = faces[face % 3];
    // Through QueryInterface now and then, so that every face hands out the
    // same object.
    if (face % 2 == 0) {
        chosen->AddRef();
        extra_.push_back(chosen);
        return;
    }
    rma::IUnknown* identity = nullptr;
    check(chosen->QueryInterface(rma::IID_IUnknown, reinterpret_cast<void**>(&identity)) == rma::PNR_OK,
          "no IUnknown");
    check(identity == static_cast<rma::IUnknown*>(plugin_), "IUnknown differs between faces");
    // The reference that QueryInterface gave is kept, and dropReference() gives it back later.
    extra_.push_back(identity);
}

void WatchedPlay::dropReference() {
    if (extra_.empty()) {
        return;
    }
    const rma::UINT32 left = extra_.back()->Release();
    extra_.pop_back();
    // The creation reference is still held while extra_ has entries, as releaseAll() empties that
    // list first, so at least one must be left.
    check(left >= 1, "a further reference was the last");
}

void WatchedPlay::releaseAll() {
    if (!holding()) {
        return;
    }
    while (!extra_.empty()) {
        dropReference();
    }
    // Only plugin_ stands for a counted reference, since the constructor gave back those of the
    // faces. One Release is therefore enough, and all three pointers are cleared together.
    plugin_->Release();
    plugin_ = nullptr;
    format_ = nullptr;
    fileResponse_ = nullptr;
    checkStep();
}

void WatchedPlay::checkStep() {
    const auto& errors = host_.ledger().errors();
    if (!errors.empty()) {
        fail("reference error: " + host_.ledger().problems());
    }
}

void WatchedPlay::finish() {
    // Unlike in the destructor, the callbacks are still in place here, so an answer given during
    // the last Release is checked.
    if (holding()) {
        releaseAll();
    }
    host_.file().discardPending();
    host_.response().onAnswer = nullptr;
    inside = nullptr;
    // Set before the final check, so that the destructor has nothing left to do whichever way it
    // goes.
    finished_ = true;
    const std::string problems = host_.finish();
    check(problems.empty(), "ledger not clean:\n" + problems);
}

}  // namespace zevr::fuzz
