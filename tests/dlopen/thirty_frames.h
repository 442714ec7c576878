// The recording that the loaded-module tests play: 30 frames of one to three
// fragments, odd and even lengths, key frames 0, 10 and 20.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "host/format_response.h"
#include "rma/rma.h"
#include "zevr/writer/recording_builder.h"

namespace zevr::test {

constexpr rma::UINT32 kPeriod = 66;  // 66666 µs per frame, in milliseconds

writer::RecordingPlan thirtyFrames();

// Reassembles the packets from event `from` on and checks them, byte for
// byte, against frames `first` to the last of the recording.
void expectFrames(const std::deque<host::FormatResponse::Event>& events, std::size_t from,
                  const writer::RecordingPlan& plan, std::uint32_t first);

}  // namespace zevr::test
