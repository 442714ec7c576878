#include "frame_extractor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace zevr::player {

std::string extractedName(rma::UINT32 number, std::span<const std::uint8_t> bytes) {
    const bool jpeg = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.%s", static_cast<unsigned>(number), jpeg ? "jpg" : "bin");
    return name;
}

void FrameExtractor::frame(const player::FrameView& frame) {
    const std::string path = folder_ + "/" + extractedName(frame.frameNumber, frame.bytes);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    }
    const bool wrote = std::fwrite(frame.bytes.data(), 1, frame.bytes.size(), file) == frame.bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!wrote || !closed) {
        throw std::runtime_error("cannot write " + path);
    }
    ++written_;
}

}  // namespace zevr::player
