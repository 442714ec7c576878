// Shared pieces of the reader's tests: taking a component to any state with a
// deferred file object, a snapshot of everything a refused call must leave
// alone, host buffers made by the test, and a class factory that watches the
// component's creations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "component_fixture.h"
#include "host/buffer.h"
#include "host/values.h"
#include "reader/reader_state.h"
#include "rma/guids.h"

namespace zevr::test {

using State = ReaderState;

inline const char* stateName(State state) {
    switch (state) {
        case State::Ready: return "Ready";
        case State::InitPending: return "InitPending";
        case State::FileHeaderSeek: return "FileHeaderSeek";
        case State::FileHeaderRead: return "FileHeaderRead";
        case State::StreamHeaderSeek: return "StreamHeaderSeek";
        case State::StreamHeaderRead: return "StreamHeaderRead";
        case State::IndexSeek: return "IndexSeek";
        case State::IndexChunkRead: return "IndexChunkRead";
        case State::IndexRead: return "IndexRead";
        case State::FirstFrameSeek: return "FirstFrameSeek";
        case State::FrameRead: return "FrameRead";
        case State::KeyFrameSeek: return "KeyFrameSeek";
        case State::Fragmenting: return "Fragmenting";
    }
    return "?";
}

// Every state a component can be found in between two calls.
inline constexpr State kEveryState[] = {
    State::Ready,          State::InitPending,      State::FileHeaderSeek,
    State::FileHeaderRead, State::StreamHeaderSeek, State::StreamHeaderRead,
    State::IndexSeek,      State::IndexChunkRead,   State::IndexRead,
    State::FirstFrameSeek, State::FrameRead,        State::KeyFrameSeek,
    State::Fragmenting,
};

// Frames of more than one fragment, so that a frame stays held between requests.
inline writer::RecordingPlan heldFrameRecording() {
    writer::RecordingPlan plan;
    plan.frames = writer::makeFrames(4, 1000, 2);
    return plan;
}

inline host::HostOptions deferred(host::HostOptions options = {}) {
    options.mode = Mode::Deferred;
    return options;
}

// Takes a new component on a deferred file object to `state` by the
// requests and completions that lead there; the operation that `state`
// waits for stays queued.
inline void reachState(ComponentUnderTest& c, State state) {
    auto& file = c.host.file();
    ASSERT_EQ(file.mode(), Mode::Deferred);
    auto pumps = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(file.pump());
        }
    };
    switch (state) {
        case State::InitPending:
            c.plugin->InitPlugin(c.host.contextUnknown());
            c.format->InitFileFormat(nullptr, c.host.formatResponse(), c.host.fileObject());
            break;
        case State::Ready: c.openWithHeaders(); break;
        case State::FileHeaderSeek:
        case State::FileHeaderRead:
            c.open();
            c.format->GetFileHeader();
            pumps(state == State::FileHeaderRead ? 1 : 0);
            break;
        case State::StreamHeaderSeek:
        case State::StreamHeaderRead:
        case State::IndexSeek:
        case State::IndexChunkRead:
        case State::IndexRead:
        case State::FirstFrameSeek:
            c.open();
            c.format->GetFileHeader();
            file.pumpAll();
            c.format->GetStreamHeader(0);
            pumps(static_cast<int>(state) - static_cast<int>(State::StreamHeaderSeek));
            break;
        case State::FrameRead:
            c.openWithHeaders();
            c.format->GetPacket(0);
            break;
        case State::KeyFrameSeek:
            c.openWithHeaders();
            c.format->Seek(0);
            break;
        case State::Fragmenting:
            c.openWithHeaders();
            c.format->GetPacket(0);
            file.pumpAll();
            break;
    }
    ASSERT_EQ(c.component->readerState(), state) << stateName(state);
}

// Everything a refused request or completion must leave as it was. The
// reference count changes show in the ledger's log, so the host must record
// the order (HostOptions::recordOrder).
struct Snapshot {
    State state;
    rma::UINT32 packetTime;
    rma::UINT32 frameNumber;
    bool holdsFrame;
    bool holdsIndex;
    std::size_t fileCalls;
    std::size_t pending;
    std::size_t answers;
    std::size_t reports;
    std::size_t referenceOperations;
    unsigned creations;

    std::string describe() const {
        std::ostringstream out;
        out << "state " << stateName(state) << ", clock " << packetTime << ", frame " << frameNumber
            << ", holds frame " << holdsFrame << ", holds index " << holdsIndex << ", file calls "
            << fileCalls << ", pending " << pending << ", answers " << answers << ", reports " << reports
            << ", reference operations " << referenceOperations << ", creations " << creations;
        return out.str();
    }
};

inline Snapshot snapshot(ComponentUnderTest& c) {
    return {c.component->readerState(),
            c.component->currentPacketTime(),
            c.component->currentFrameNumber(),
            c.holdsFrame(),
            c.holdsIndex(),
            c.host.file().calls().size(),
            c.host.file().pending(),
            c.events().size(),
            c.host.sink().reports().size(),
            c.host.ledger().refLog().size(),
            c.host.factory().callCount()};
}

// A buffer made by the test, as a file object would deliver it.
inline rma::RefPtr<rma::IRMABuffer> hostBuffer(ComponentUnderTest& c, std::span<const std::uint8_t> bytes,
                                               const char* label = "test buffer") {
    auto* buffer = c.host.ledger().make<host::Buffer>(host::Origin::Host, label, bytes);
    return rma::RefPtr<rma::IRMABuffer>::adopt(buffer);
}

// Drops the queued completion of the file object's last Read and delivers
// its bytes (taken from `file`, which the file object holds too) with
// `status` instead: a read that fails but still delivers what it read.
inline rma::PN_RESULT completeLastReadWith(ComponentUnderTest& c, const std::vector<std::uint8_t>& file,
                                           rma::PN_RESULT status) {
    const auto& calls = c.host.file().calls();
    EXPECT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().op, host::MemoryFileObject::Op::Read);
    EXPECT_EQ(c.host.file().pending(), 1u);
    c.host.file().discardPending();
    const auto end = static_cast<std::size_t>(c.host.file().position());
    const std::size_t count = calls.back().argument;
    const std::size_t begin = end >= count ? end - count : 0;
    auto buffer =
        hostBuffer(c, std::span<const std::uint8_t>(file).subspan(begin, end - begin), "altered read");
    return c.fileResponse->ReadDone(status, buffer.get());
}

// A class factory in front of the host's: it notes where in the ledger's
// log each creation happened, and can make every property set it hands out
// refuse to give back an "Index" buffer.
class ObservingFactory final
    : public host::HostObject<rma::IRMACommonClassFactory, rma::IID_IRMACommonClassFactory> {
public:
    static constexpr host::Kind kKind = host::Kind::ClassFactory;

    struct Creation {
        rma::GUID classId;
        std::size_t logPosition;  // reference operations logged before the call
    };

    explicit ObservingFactory(rma::IRMACommonClassFactory* inner)
        : inner_(rma::RefPtr<rma::IRMACommonClassFactory>::retain(inner)) {}

    rma::PN_RESULT RMA_STDCALL CreateInstance(const rma::GUID& classId, void** object) override {
        creations_.push_back({classId, ledger().refLog().size()});
        if (!inner_) {
            *object = nullptr;
            return rma::PNR_UNEXPECTED;
        }
        const rma::PN_RESULT result = inner_->CreateInstance(classId, object);
        if (failIndexFetch && classId == rma::CLSID_IRMAValues && *object != nullptr) {
            auto* values = dynamic_cast<host::Values*>(static_cast<rma::IRMAValues*>(*object));
            if (values != nullptr) {
                values->failGetPropertyBuffer("Index");
            }
        }
        return result;
    }

    const std::vector<Creation>& creations() const noexcept { return creations_; }
    // Log positions of the property set creations, in order.
    std::vector<std::size_t> valuesCreations() const {
        std::vector<std::size_t> positions;
        for (const auto& creation : creations_) {
            if (creation.classId == rma::CLSID_IRMAValues) {
                positions.push_back(creation.logPosition);
            }
        }
        return positions;
    }

    bool failIndexFetch = false;

private:
    void dropReferences() noexcept override { inner_.reset(); }

    rma::RefPtr<rma::IRMACommonClassFactory> inner_;
    std::vector<Creation> creations_;
};

// A second context for InitPlugin whose class factory is an ObservingFactory
// over the host's. Give it back with release() before the component's
// finish().
struct ObservedContext {
    ObservedContext(ComponentUnderTest& c, bool withSink) {
        auto& ledger = c.host.ledger();
        factory = rma::RefPtr<ObservingFactory>::adopt(
            ledger.make<ObservingFactory>(host::Origin::Host, "observing factory", &c.host.factory()));
        context = rma::RefPtr<host::Context>::adopt(ledger.make<host::Context>(
            host::Origin::Host, "observed context", factory.get(), withSink ? &c.host.sink() : nullptr));
    }
    void release() {
        context.reset();
        factory.reset();
    }
    rma::IUnknown* unknown() const noexcept { return context.get(); }

    rma::RefPtr<ObservingFactory> factory;
    rma::RefPtr<host::Context> context;
};

// Where in the ledger's log the object labelled `label` was released by the
// n-th Release (from 0) of that object; npos when there is none.
inline std::size_t releasePosition(const host::Ledger& ledger, const std::string& label, unsigned nth = 0) {
    const auto& log = ledger.refLog();
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].label == label && log[i].op == host::Ledger::Op::Release && nth-- == 0) {
            return i;
        }
    }
    return std::string::npos;
}

}  // namespace zevr::test
