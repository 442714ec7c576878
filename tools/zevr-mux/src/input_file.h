#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "result.h"

namespace zevr::mux {

// The input, read piece by piece: nothing keeps more of it in memory than the
// caller asks for.
class InputFile {
public:
    static Result<InputFile> open(const std::string& path);

    std::uint64_t size() const { return size_; }
    // Fills `out` from `offset`; false when the file ends first.
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> out);
    // `length` bytes from `offset`, or the failure naming the byte where the input ends.
    Result<std::vector<std::uint8_t>> readRange(std::uint64_t offset, std::uint64_t length,
                                                const std::string& what);

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    InputFile(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}

    std::unique_ptr<std::FILE, Closer> file_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
};

// The one-line message for an input that ends before `neededEnd`.
std::string cutShortMessage(std::uint64_t fileSize, const std::string& what, std::uint64_t neededEnd);

}  // namespace zevr::mux
