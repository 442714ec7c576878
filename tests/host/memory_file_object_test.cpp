/*
 * Exercises MemoryFileObject, which serves reads and seeks from bytes in memory and reports their
 * outcome to a response object. In immediate mode the completion runs inside the call; in deferred
 * mode it waits in a queue until pump or pumpAll delivers it in call order. Init comes first in
 * each test because it supplies the response. Completions records what arrives and can call back
 * into the file, and injected faults alter chosen calls. The test bytes count up from 0, so a
 * delivered byte's value is also its offset.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>

#include "host/buffer.h"
#include "host/memory_file_object.h"
#include "host/packet.h"

namespace zevr::host {
namespace {

// Stands in for the component's completion face; counts its references so a
// test can see what the file object holds.
class Completions final : public rma::IRMAFileResponse {
public:
    struct Done {
        std::string op;
        rma::PN_RESULT status;
        bool hasBuffer;
        std::vector<rma::UINT8> bytes;
    };

    rma::PN_RESULT RMA_STDCALL QueryInterface(const rma::GUID&, void** object) override {
        *object = nullptr;
        return rma::PNR_NOINTERFACE;
    }
    // Only counts and never deletes, since the tests keep this object as a local or a fixture
    // member. A count of 1 means the file object holds no reference.
    rma::UINT32 RMA_STDCALL AddRef() override { return ++count; }
    rma::UINT32 RMA_STDCALL Release() override { return --count; }
    rma::PN_RESULT RMA_STDCALL InitDone(rma::PN_RESULT status) override {
        return note("Init", status, nullptr);
    }
    rma::PN_RESULT RMA_STDCALL CloseDone(rma::PN_RESULT status) override {
        return note("Close", status, nullptr);
    }
    rma::PN_RESULT RMA_STDCALL ReadDone(rma::PN_RESULT status, rma::IRMABuffer* buffer) override {
        return note("Read", status, buffer);
    }
    rma::PN_RESULT RMA_STDCALL WriteDone(rma::PN_RESULT status) override {
        return note("Write", status, nullptr);
    }
    rma::PN_RESULT RMA_STDCALL SeekDone(rma::PN_RESULT status) override {
        return note("Seek", status, nullptr);
    }

    rma::UINT32 count = 1;
    std::vector<Done> done;
    // The reference count seen during each completion, which shows whether the file object still
    // holds the response while calling it.
    std::vector<rma::UINT32> countsInside;
    // Runs after the completion is recorded and may call the file again. Its argument refers into
    // done, which a nested completion can reallocate, so a hook must finish reading it before
    // making such a call.
    std::function<void(const Done&)> next;

private:
    rma::PN_RESULT note(const char* op, rma::PN_RESULT status, rma::IRMABuffer* buffer) {
        // The bytes are copied because the file object takes the read buffer back after ReadDone.
        // A null buffer gives no bytes, and hasBuffer tells it apart from an empty one.
        done.push_back({op, status, buffer != nullptr, copyBytes(buffer)});
        countsInside.push_back(count);
        if (next) {
            next(done.back());
        }
        return rma::PNR_OK;
    }
};

// Byte i holds the value i, unique up to 256 bytes; larger sizes would wrap and blur offsets.
std::vector<std::uint8_t> sequence(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

struct FileFixture : ::testing::Test {
    // The ledger owns the file, so a test gives back its reference with Release and never deletes
    // it.
    MemoryFileObject* open(std::size_t size, MemoryFileObject::Mode mode) {
        file = ledger.make<MemoryFileObject>(Origin::Host, "file", ledger, sequence(size), mode);
        return file;
    }
    Ledger ledger;
    MemoryFileObject* file = nullptr;
    Completions response;
};

TEST_F(FileFixture, ImmediateModeCompletesInsideEachCall) {
    open(100, MemoryFileObject::Mode::Immediate);
    file->Init(rma::kFileRead | rma::kFileBinary, &response);
    // Absolute, because the second argument is false. The reads then cover 90 to 93, 94 to 99 and
    // nothing.
    file->Seek(90, rma::kFalse);
    file->Read(4);
    file->Read(20);  // only 6 left
    file->Read(1);   // none left
    ASSERT_EQ(response.done.size(), 5u);
    EXPECT_EQ(response.done[2].bytes, (std::vector<rma::UINT8>{90, 91, 92, 93}));
    EXPECT_EQ(response.done[3].bytes.size(), 6u);
    // End of file is an empty buffer, not a null one; a null buffer occurs only as an injected
    // fault.
    EXPECT_TRUE(response.done[4].hasBuffer);
    EXPECT_TRUE(response.done[4].bytes.empty());
    // The two open flags combine to 5, the literal that the other tests pass to Init.
    EXPECT_EQ(file->describeCalls(), "Init 5, Seek 90, Read 4, Read 20, Read 1");
    // Each read buffer was given back after its ReadDone.
    file->Release();
    EXPECT_EQ(ledger.problems(), "");
}

TEST_F(FileFixture, HoldsTheResponseOnlyWhileACompletionIsPending) {
    ledger.recordOrder(true);
    open(10, MemoryFileObject::Mode::Deferred);
    file->Init(5, &response);
    EXPECT_EQ(response.count, 2u);
    file->Read(3);
    EXPECT_EQ(file->pending(), 2u);
    EXPECT_EQ(response.count, 3u);
    EXPECT_EQ(file->pumpAll(), 2u);
    // Each queued completion holds one reference beside the test's own. Init's runs with both
    // held, 3, and Read's after the first was returned, 2; then the count is back at 1.
    EXPECT_EQ(response.countsInside, (std::vector<rma::UINT32>{3, 2}));
    EXPECT_EQ(response.count, 1u);
    file->Close();
    // After Close a read is refused through its return value alone. The checks below show that
    // neither this call nor Close added a completion or kept a reference.
    EXPECT_EQ(file->Read(1), rma::PNR_UNEXPECTED);
    EXPECT_EQ(response.count, 1u);
    EXPECT_EQ(response.done.size(), 2u);
    // Close is placed among the releases, after the read buffer went back.
    EXPECT_EQ(ledger.releaseOrder(), (std::vector<std::string>{"read 1", "file: Close"}));
}

TEST_F(FileFixture, DeferredReadsDeliverWhatWasThereAtTheCall) {
    open(10, MemoryFileObject::Mode::Deferred);
    file->Init(5, &response);
    file->Read(4);
    file->Read(4);
    EXPECT_TRUE(response.done.empty());
    // Delivers a single completion, here Init's, and returns false once the queue is empty.
    EXPECT_TRUE(file->pump());
    EXPECT_EQ(response.done.size(), 1u);
    file->pumpAll();
    ASSERT_EQ(response.done.size(), 3u);
    // The second read's range was fixed when it was called: the first had already moved the
    // position to 4, though nothing had been delivered.
    EXPECT_EQ(response.done[2].bytes, (std::vector<rma::UINT8>{4, 5, 6, 7}));
    EXPECT_FALSE(file->pump());
}

// A call made to fail inside itself does so in deferred mode too, ahead of
// the completions queued before it, and leaves the position alone.
TEST_F(FileFixture, FailureInsideTheCallOvertakesTheQueue) {
    open(10, MemoryFileObject::Mode::Deferred);
    file->addFault(
        {MemoryFileObject::Op::Read, 2, MemoryFileObject::FaultAction::FailInCall, rma::PNR_INVALID_FILE, 0});
    file->Init(5, &response);
    file->Read(4);
    // The call itself reports success; the failure arrives only through ReadDone, which has
    // already run by the time Read returns.
    EXPECT_EQ(file->Read(4), rma::PNR_OK);
    ASSERT_EQ(response.done.size(), 1u);
    EXPECT_EQ(response.done[0].status, rma::PNR_INVALID_FILE);
    EXPECT_FALSE(response.done[0].hasBuffer);
    // Init and the first Read are still queued. Delivered after the failure, they land at indexes
    // 1 and 2.
    EXPECT_EQ(file->pending(), 2u);
    EXPECT_EQ(file->position(), 4u);
    EXPECT_EQ(file->pumpAll(), 2u);
    EXPECT_EQ(response.done[2].bytes, (std::vector<rma::UINT8>{0, 1, 2, 3}));
}

TEST_F(FileFixture, NestedCallsFromInsideACompletionWork) {
    open(12, MemoryFileObject::Mode::Immediate);
    file->Init(5, &response);
    // Each ReadDone asks for the next 4 bytes until the file is used up.
    response.next = [this](const Completions::Done& done) {
        if (done.op == "Read" && !done.bytes.empty()) {
            file->Read(4);
        }
    };
    file->Read(4);
    ASSERT_EQ(response.done.size(), 5u);  // Init, three full reads, one empty
    EXPECT_EQ(response.done[3].bytes, (std::vector<rma::UINT8>{8, 9, 10, 11}));
    // Each Read is made inside the previous ReadDone: three for the 12 bytes and a fourth that
    // finds none. Init had returned before the chain began.
    EXPECT_EQ(file->maxNesting(), 4u);
    response.next = nullptr;
    file->Release();
    EXPECT_EQ(ledger.problems(), "");
}

TEST_F(FileFixture, FaultsShapeTheChosenCompletions) {
    using Fault = MemoryFileObject::Fault;
    using Action = MemoryFileObject::FaultAction;
    using Op = MemoryFileObject::Op;
    struct Case {
        const char* name;
        // Names the operation, which of its calls to hit, the action, the status and the length of
        // a short read. Call 0 hits every one; without an operation all calls count, so Init,
        // Read, Read makes the second read number 3.
        Fault fault;
        rma::PN_RESULT callResult;  // of the second Read
        std::size_t completions;    // Init and both reads, when all complete
        rma::PN_RESULT status;      // of the second read's completion
        bool hasBuffer;
        std::size_t bytes;
        std::uint64_t position;  // after both reads
    };
    // The position moves only by the bytes delivered: a second read cut to 3 ends at 8 + 3 = 11,
    // two reads of 2 end at 4, and a second read that delivers nothing leaves it at 8.
    const Case cases[] = {
        {"failing read",
         {Op::Read, 2, Action::FailStatus, rma::PNR_INVALID_FILE, 0},
         rma::PNR_OK,
         3,
         rma::PNR_INVALID_FILE,
         false,
         0,
         8},
        {"short read",
         {Op::Read, 2, Action::ShortRead, rma::PNR_OK, 3},
         rma::PNR_OK,
         3,
         rma::PNR_OK,
         true,
         3,
         11},
        {"every read short",
         {Op::Read, 0, Action::ShortRead, rma::PNR_OK, 2},
         rma::PNR_OK,
         3,
         rma::PNR_OK,
         true,
         2,
         4},
        {"null buffer",
         {Op::Read, 2, Action::NullBuffer, rma::PNR_OK, 0},
         rma::PNR_OK,
         3,
         rma::PNR_OK,
         false,
         0,
         8},
        {"third call of any op",
         {std::nullopt, 3, Action::FailStatus, rma::PNR_UNEXPECTED, 0},
         rma::PNR_OK,
         3,
         rma::PNR_UNEXPECTED,
         false,
         0,
         8},
        {"no completion",
         {Op::Read, 2, Action::NoCompletion, rma::PNR_OK, 0},
         rma::PNR_OK,
         2,
         0,
         false,
         0,
         8},
        {"refused call",
         {Op::Read, 2, Action::RefuseCall, rma::PNR_INVALID_FILE, 0},
         rma::PNR_INVALID_FILE,
         2,
         0,
         false,
         0,
         8},
        {"failure inside the call",
         {Op::Read, 2, Action::FailInCall, rma::PNR_INVALID_FILE, 0},
         rma::PNR_OK,
         3,
         rma::PNR_INVALID_FILE,
         false,
         0,
         8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each row, because faults count calls from the file's first one.
        Ledger local;
        auto* object = local.make<MemoryFileObject>(Origin::Host, "file", local, sequence(100),
                                                    MemoryFileObject::Mode::Immediate);
        Completions sink;
        object->addFault(c.fault);
        object->Init(5, &sink);
        object->Read(8);
        EXPECT_EQ(object->Read(8), c.callResult);
        ASSERT_EQ(sink.done.size(), c.completions);
        EXPECT_EQ(object->position(), c.position);
        // Holds in every row, so a call that is refused or left without completion must not keep a
        // reference either.
        EXPECT_EQ(sink.count, 1u);
        // With two completions the second read produced none, and the row's last result columns
        // are fillers.
        if (c.completions == 3) {
            EXPECT_EQ(sink.done[2].status, c.status);
            EXPECT_EQ(sink.done[2].hasBuffer, c.hasBuffer);
            EXPECT_EQ(sink.done[2].bytes.size(), c.bytes);
        }
        // Refused and unanswered calls are logged like the others.
        EXPECT_EQ(object->calls().size(), 3u);
    }
}

TEST_F(FileFixture, SeekPastTheEndThenReadsDeliverNothing) {
    open(10, MemoryFileObject::Mode::Immediate);
    file->Init(5, &response);
    // A seek beyond the end still completes, and the read after it gets an empty buffer. The later
    // seeks go to 2, then 3 further, so the last read returns byte 5.
    file->Seek(50, rma::kFalse);
    file->Read(4);
    file->Seek(2, rma::kFalse);
    file->Seek(3, rma::kTrue);
    file->Read(1);
    ASSERT_EQ(response.done.size(), 6u);
    EXPECT_EQ(response.done[2].bytes.size(), 0u);
    EXPECT_EQ(response.done[5].bytes, (std::vector<rma::UINT8>{5}));
}

TEST_F(FileFixture, DiscardedCompletionsGiveBackTheirReferences) {
    open(10, MemoryFileObject::Mode::Deferred);
    file->Init(5, &response);
    file->Read(4);
    // Drops both queued completions without calling the response. Their two references go back, 3
    // to 1, and so does the buffer already made for the read.
    file->discardPending();
    EXPECT_EQ(file->pending(), 0u);
    EXPECT_EQ(response.count, 1u);
    EXPECT_TRUE(response.done.empty());
    file->Release();
    EXPECT_EQ(ledger.problems(), "");
}

}  // namespace
}  // namespace zevr::host
