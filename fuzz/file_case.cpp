/*
 * Translates between the 32-byte choice block and a FileCase, the plan FilePlay follows for one
 * run. Decoding accepts a block of whatever length and content, because counts and selectors are
 * reduced by masks or remainders before use. Encoding mirrors it field by field over the same
 * offsets, so a change to the layout on one side must be made on the other too.
 */
#include "fuzz/file_case.h"

#include "rma/result.h"

namespace zevr::fuzz {

using Fault = host::MemoryFileObject::Fault;
using FaultAction = host::MemoryFileObject::FaultAction;
using Op = host::MemoryFileObject::Op;

namespace {

constexpr std::size_t kFaultSlots = 3;
constexpr std::size_t kSeekSlots = 3;
// Three 4-byte fault slots fill bytes 2 to 13, just below the factory byte; the 5-byte seek slots
// end at byte 30.
constexpr std::size_t kFaultBase = 2;
constexpr std::size_t kFactoryByte = 14;
constexpr std::size_t kSeekCountByte = 15;
constexpr std::size_t kSeekBase = 16;

constexpr rma::PN_RESULT kStatuses[] = {rma::PNR_INVALID_FILE, rma::PNR_UNEXPECTED, rma::PNR_OUTOFMEMORY,
                                        rma::PNR_OK};

// The "No" bits are inverted so that a zero byte gives the defaults of FileCase: sink, factory and
// closing all on.
enum Flag : std::uint8_t { kDeferred = 1, kNoSink = 2, kNoFactory = 4, kReentrant = 8, kNoClose = 16 };

// Small limits byte for byte, larger ones in steps of 32.
rma::UINT32 limitFrom(std::uint8_t value) {
    // 127 stays 127, 129 gives 32, and 255 gives the largest limit, 4064.
    return value < 128 ? value : (value - 128u) * 32u;
}
std::uint8_t limitTo(rma::UINT32 limit) {
    // Rounds down to a multiple of 32 from 128 up: 1000 becomes byte 159, which reads back as 992.
    // Limits above 4064 are capped there.
    return static_cast<std::uint8_t>(limit < 128 ? limit : 128 + (limit / 32 > 127 ? 127 : limit / 32));
}

}  // namespace

FileCase decodeFileCase(std::span<const std::uint8_t> block) {
    // Bytes that a short block lacks stay 0.
    std::array<std::uint8_t, kFileCaseSize> b{};
    for (std::size_t i = 0; i < block.size() && i < b.size(); ++i) {
        b[i] = block[i];
    }
    FileCase result;
    result.deferred = (b[0] & kDeferred) != 0;
    result.offerSink = (b[0] & kNoSink) == 0;
    result.offerFactory = (b[0] & kNoFactory) == 0;
    result.reentrant = (b[0] & kReentrant) != 0;
    result.closeFirst = (b[0] & kNoClose) == 0;

    for (std::size_t i = 0; i < b[1] % (kFaultSlots + 1); ++i) {
        const std::uint8_t* slot = &b[kFaultBase + 4 * i];
        const unsigned op = slot[0] & 7u;
        // Values 5 to 7 name no operation, so the slot is dropped and fewer faults may result than
        // the count says.
        if (op > 4) {
            continue;
        }
        Fault fault;
        // 0 leaves the operation unset; 1 to 4 map to Op values 0 to 3. A first byte of 10 thus
        // means Op 1 with action 1.
        if (op > 0) {
            fault.op = static_cast<Op>(op - 1);
        }
        fault.action = static_cast<FaultAction>((slot[0] >> 3) % 5);
        fault.nth = slot[1] % 16u;
        fault.status = kStatuses[slot[2] % 4];
        fault.limit = limitFrom(slot[3]);
        result.faults.push_back(fault);
    }
    result.failingFactoryCall = b[kFactoryByte];
    for (std::size_t i = 0; i < b[kSeekCountByte] % (kSeekSlots + 1); ++i) {
        const std::uint8_t* slot = &b[kSeekBase + 5 * i];
        SeekPlan plan;
        plan.atRequest = slot[0];
        // Low byte first, so 0xE8, 0x03, 0, 0 is 1000. The casts keep a high top byte from being
        // shifted into the sign bit of an int.
        plan.time = static_cast<std::uint32_t>(slot[1]) | (static_cast<std::uint32_t>(slot[2]) << 8) |
                    (static_cast<std::uint32_t>(slot[3]) << 16) | (static_cast<std::uint32_t>(slot[4]) << 24);
        result.seeks.push_back(plan);
    }
    return result;
}

std::array<std::uint8_t, kFileCaseSize> encodeFileCase(const FileCase& fileCase) {
    std::array<std::uint8_t, kFileCaseSize> b{};
    b[0] = static_cast<std::uint8_t>(
        (fileCase.deferred ? kDeferred : 0) | (fileCase.offerSink ? 0 : kNoSink) |
        (fileCase.offerFactory ? 0 : kNoFactory) | (fileCase.reentrant ? kReentrant : 0) |
        (fileCase.closeFirst ? 0 : kNoClose));
    // Entries beyond the third don't fit and are left out.
    const std::size_t faults = fileCase.faults.size() < kFaultSlots ? fileCase.faults.size() : kFaultSlots;
    b[1] = static_cast<std::uint8_t>(faults);
    for (std::size_t i = 0; i < faults; ++i) {
        const Fault& fault = fileCase.faults[i];
        std::uint8_t* slot = &b[kFaultBase + 4 * i];
        const unsigned op = fault.op ? static_cast<unsigned>(*fault.op) + 1 : 0;
        slot[0] = static_cast<std::uint8_t>(op | (static_cast<unsigned>(fault.action) << 3));
        slot[1] = static_cast<std::uint8_t>(fault.nth % 16);
        // Stores the status as its index in kStatuses; one not listed there leaves index 0.
        for (std::uint8_t s = 0; s < 4; ++s) {
            if (kStatuses[s] == fault.status) {
                slot[2] = s;
            }
        }
        slot[3] = limitTo(fault.limit);
    }
    b[kFactoryByte] = static_cast<std::uint8_t>(fileCase.failingFactoryCall);
    const std::size_t seeks = fileCase.seeks.size() < kSeekSlots ? fileCase.seeks.size() : kSeekSlots;
    b[kSeekCountByte] = static_cast<std::uint8_t>(seeks);
    for (std::size_t i = 0; i < seeks; ++i) {
        std::uint8_t* slot = &b[kSeekBase + 5 * i];
        slot[0] = fileCase.seeks[i].atRequest;
        for (unsigned k = 0; k < 4; ++k) {
            slot[1 + k] = static_cast<std::uint8_t>(fileCase.seeks[i].time >> (8 * k));
        }
    }
    return b;
}

// A call refused with a failure is taken as completed with it; one that
// returns PNR_OK promises a completion, and this one never comes.
bool silences(const Fault& fault) noexcept {
    // Refusing with PNR_UNEXPECTED gives false, so FilePlay still insists that requests are
    // answered.
    return fault.action == FaultAction::NoCompletion ||
           (fault.action == FaultAction::RefuseCall && fault.status == rma::PNR_OK);
}

}  // namespace zevr::fuzz
