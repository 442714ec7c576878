// References to one component taken and given back from sixteen threads at
// once, through all three faces: the count stays exact, and the component
// goes exactly at the last Release, on whichever thread makes it.
//
// The component is opened with both headers first, so that it holds the
// host's class factory, error sink, file object, format response and the
// header and index objects: its destruction shows in the host's ledger and
// in the file object's Close. While the threads run, only the component's
// count is shared; the host is touched by the thread that destroys the
// component alone, and by the main thread before and after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "rma/rma.h"
#include "zevr/writer/recording_builder.h"

extern "C" rma::PN_RESULT RMA_STDCALL RMACreateInstance(rma::IUnknown** object);

namespace zevr::test {
namespace {

using FileOp = host::MemoryFileObject::Op;

constexpr unsigned kThreads = 16;
constexpr unsigned kRounds = 20'000;
constexpr unsigned kHeld = 3;  // references each thread holds of its own while it churns

enum Face { kPlugin, kFormat, kResponse, kFaces };

struct Query {
    Face through;
    const rma::GUID* iid;
    int answer;  // the face expected, or -1 for a refusal
};

// Every face asked for every identifier it answers, and for one it does not.
std::vector<Query> queries() {
    struct Identity {
        const rma::GUID* iid;
        int answer;
    };
    const Identity identities[] = {
        {&rma::IID_IUnknown, kPlugin},
        {&rma::IID_IRMAPlugin, kPlugin},
        {&rma::IID_IRMAFileResponse, kResponse},
        {&rma::IID_IRMAFileFormatObject, kFormat},
        {&rma::IID_IRMAValues, -1},
    };
    std::vector<Query> all;
    for (Face face : {kPlugin, kFormat, kResponse}) {
        for (const Identity& identity : identities) {
            all.push_back({face, identity.iid, identity.answer});
        }
    }
    return all;
}

// A component opened with both headers, its three faces, and the host
// around it. The creation reference is the test's.
struct SharedComponent {
    SharedComponent() : host(writer::buildRecording(writer::RecordingPlan{})) {
        RMACreateInstance(&unknown);
        faces[kPlugin] = static_cast<rma::IRMAPlugin*>(unknown);
        for (const auto& [face, iid] : {std::pair{kFormat, &rma::IID_IRMAFileFormatObject},
                                        std::pair{kResponse, &rma::IID_IRMAFileResponse}}) {
            void* pointer = nullptr;
            unknown->QueryInterface(*iid, &pointer);
            faces[face] = static_cast<rma::IUnknown*>(pointer);
        }
        auto* format = static_cast<rma::IRMAFileFormatObject*>(faces[kFormat]);
        static_cast<rma::IRMAPlugin*>(faces[kPlugin])->InitPlugin(host.contextUnknown());
        format->InitFileFormat(nullptr, host.formatResponse(), host.fileObject());
        format->GetFileHeader();
        format->GetStreamHeader(0);
        // The faces stay valid on the creation reference alone.
        faces[kFormat]->Release();
        faces[kResponse]->Release();
    }

    // The references held on the file object: the host's and, while it
    // lives, the component's.
    rma::UINT32 fileObjectCount() {
        const auto* file = static_cast<const host::Tracked*>(&host.file());
        for (const auto& object : host.ledger().all()) {
            if (object.id == file->ledgerId()) {
                return object.count;
            }
        }
        return 0;
    }

    unsigned closeCalls() {
        const auto& calls = host.file().calls();
        return static_cast<unsigned>(std::count_if(
            calls.begin(), calls.end(), [](const auto& call) { return call.op == FileOp::Close; }));
    }

    host::Host host;
    rma::IUnknown* unknown = nullptr;
    rma::IUnknown* faces[kFaces] = {};
};

// What one thread saw: each a count of calls that went wrong.
struct Churn {
    unsigned wrongAnswers = 0;  // a result or face other than the identity table gives
    unsigned countsTooLow = 0;  // a count below the references known to be held
    unsigned zeros = 0;         // Release results of 0
    bool zeroOnLastRelease = false;
    bool closedAtZero = false;  // the file object closed when that Release returned
    unsigned closeCallsAtZero = 0;
};

// QueryInterface, AddRef and Release, round after round, each through
// another face; `floor` is the count the thread knows to be held by others
// and by itself throughout.
void churn(SharedComponent& shared, const std::vector<Query>& table, unsigned thread, rma::UINT32 floor,
           Churn& seen) {
    for (unsigned round = 0; round < kRounds; ++round) {
        const Query& query = table[(thread * 7 + round) % table.size()];
        void* pointer = reinterpret_cast<void*>(&seen);  // must be overwritten either way
        const rma::PN_RESULT result = shared.faces[query.through]->QueryInterface(*query.iid, &pointer);
        if (query.answer < 0) {
            seen.wrongAnswers += result != rma::PNR_NOINTERFACE || pointer != nullptr;
            continue;
        }
        if (result != rma::PNR_OK || pointer != shared.faces[query.answer]) {
            ++seen.wrongAnswers;
            continue;
        }
        auto* face = static_cast<rma::IUnknown*>(pointer);
        seen.countsTooLow += face->AddRef() < floor + 2;
        seen.countsTooLow += face->Release() < floor + 1;
        seen.countsTooLow += shared.faces[(round + thread) % kFaces]->Release() < floor;
    }
}

std::string describe(const std::vector<Churn>& seen) {
    std::string text;
    for (unsigned t = 0; t < seen.size(); ++t) {
        if (seen[t].wrongAnswers != 0 || seen[t].countsTooLow != 0) {
            text += "thread " + std::to_string(t) + ": " + std::to_string(seen[t].wrongAnswers) +
                    " wrong answers, " + std::to_string(seen[t].countsTooLow) + " counts too low\n";
        }
    }
    return text;
}

TEST(SharedReferences, SixteenThreadsTakingAndGivingBackLeaveTheExactCount) {
    SharedComponent shared;
    const std::vector<Query> table = queries();
    std::vector<Churn> seen(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            rma::IUnknown* own = shared.faces[t % kFaces];
            for (rma::UINT32 held = 1; held <= kHeld; ++held) {
                seen[t].countsTooLow += own->AddRef() < 1 + held;
            }
            start.arrive_and_wait();
            churn(shared, table, t, 1 + kHeld, seen[t]);
            for (rma::UINT32 held = kHeld; held > 0; --held) {
                const rma::UINT32 count = own->Release();
                seen[t].countsTooLow += count < held;
                seen[t].zeros += count == 0;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(describe(seen), "");
    for (const Churn& churned : seen) {
        EXPECT_EQ(churned.zeros, 0u);
    }

    // Only the creation reference is left, and the component is whole.
    EXPECT_EQ(shared.faces[kFormat]->AddRef(), 2u);
    EXPECT_EQ(shared.faces[kResponse]->Release(), 1u);
    EXPECT_FALSE(shared.host.file().closed());
    EXPECT_EQ(shared.closeCalls(), 0u);
    EXPECT_EQ(shared.fileObjectCount(), 2u);

    EXPECT_EQ(shared.unknown->Release(), 0u);
    EXPECT_TRUE(shared.host.file().closed());
    EXPECT_EQ(shared.closeCalls(), 1u);
    EXPECT_EQ(shared.fileObjectCount(), 1u);
    EXPECT_EQ(shared.host.finish(), "");
}

TEST(SharedReferences, TheLastReleaseOnAnyThreadDestroysTheComponentOnce) {
    SharedComponent shared;
    const std::vector<Query> table = queries();
    std::vector<Churn> seen(kThreads);
    std::latch taken(kThreads);
    std::latch go(1);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            rma::IUnknown* own = shared.faces[(t + 1) % kFaces];
            for (rma::UINT32 held = 1; held <= kHeld; ++held) {
                seen[t].countsTooLow += own->AddRef() < 1 + held;
            }
            taken.arrive_and_wait();
            go.wait();
            churn(shared, table, t, kHeld, seen[t]);
            // Each thread gives its references back at its own pace; the one
            // that finds the count at 0 has destroyed the component, and
            // only it may look at the host now.
            for (rma::UINT32 held = kHeld; held > 0; --held) {
                const rma::UINT32 count = own->Release();
                seen[t].countsTooLow += count < held - 1;
                if (count == 0) {
                    ++seen[t].zeros;
                    seen[t].zeroOnLastRelease = held == 1;
                    seen[t].closedAtZero = shared.host.file().closed();
                    seen[t].closeCallsAtZero = shared.closeCalls();
                }
            }
        });
    }
    taken.wait();
    // The threads hold every other reference and have not begun to churn.
    EXPECT_EQ(shared.unknown->Release(), kThreads * kHeld);
    go.count_down();
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(describe(seen), "");

    unsigned zeros = 0;
    for (unsigned t = 0; t < kThreads; ++t) {
        zeros += seen[t].zeros;
        if (seen[t].zeros != 0) {
            SCOPED_TRACE("thread " + std::to_string(t));
            EXPECT_TRUE(seen[t].zeroOnLastRelease);
            EXPECT_TRUE(seen[t].closedAtZero);
            EXPECT_EQ(seen[t].closeCallsAtZero, 1u);
        }
    }
    EXPECT_EQ(zeros, 1u);
    EXPECT_EQ(shared.closeCalls(), 1u);
    EXPECT_EQ(shared.host.finish(), "");
}

}  // namespace
}  // namespace zevr::test
