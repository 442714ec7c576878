// The file target's input: a 32-byte block of choices, then a recording's
// bytes. The block chooses how the file object behaves, which CreateInstance
// call fails, and where the host seeks; seed_writer.cpp writes the same block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/memory_file_object.h"

namespace zevr::fuzz {

inline constexpr std::size_t kFileCaseSize = 32;

struct SeekPlan {
    std::uint8_t atRequest = 0;  // before this GetPacket, counted from 0
    std::uint32_t time = 0;
};

struct FileCase {
    bool deferred = false;     // completions from the queue, else inside each call
    bool offerSink = true;     // the context answers IRMAErrorMessages
    bool offerFactory = true;  // the context answers IRMACommonClassFactory
    bool reentrant = false;    // the next GetPacket from inside each PacketReady
    bool closeFirst = true;    // Close before the last Release
    std::vector<host::MemoryFileObject::Fault> faults;
    unsigned failingFactoryCall = 0;  // 0: none
    std::vector<SeekPlan> seeks;
};

FileCase decodeFileCase(std::span<const std::uint8_t> block);
std::array<std::uint8_t, kFileCaseSize> encodeFileCase(const FileCase& fileCase);

// Whether a fault withholds a completion that the file object owes, and so
// may leave a request unanswered.
bool silences(const host::MemoryFileObject::Fault& fault) noexcept;

}  // namespace zevr::fuzz
