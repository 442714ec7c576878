#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zevr/writer/byte_sink.h"

namespace zevr::mux {

// Writes the recording into an open file and keeps the system's reason for
// the first failure, so that the user learns what went wrong with the output.
//
// A device or pipe cannot go back to fix the header sizes at the end, so for
// one of those the finished header region is given up front: it is written in
// place of the provisional one, and each later fix is only checked against it.
class OutputSink final : public writer::ByteSink {
public:
    explicit OutputSink(std::FILE* file, std::vector<std::uint8_t> finishedHeader = {})
        : file_(file), finishedHeader_(std::move(finishedHeader)) {}
    ~OutputSink() override;
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    bool append(std::span<const std::uint8_t> bytes) override;
    bool patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    // Flushes and closes; false when any byte could not be written.
    bool close();

    // The system's reason for the first failure, if any.
    const std::optional<std::string>& failure() const { return failure_; }

private:
    bool fail(std::string reason);

    std::FILE* file_;
    std::vector<std::uint8_t> finishedHeader_;
    std::uint64_t size_ = 0;
    std::optional<std::string> failure_;
};

}  // namespace zevr::mux
