#pragma once

#include <string>

namespace zevr::writer {

enum class WriteError {
    None,
    HeaderTooLarge,  // stream chunks do not fit in front of the "movi" list at 2036
    FramePeriodTooShort,
    BadChunkId,  // a frame chunk that is neither "00dc" nor "00db"
    FrameTooLarge,
    OutputTooLarge,  // the file would reach 4 GiB
    SinkFailed,
    WrongOrder,  // frames before begin, or anything after finish
};

struct WriteStatus {
    WriteError error = WriteError::None;
    std::string message;

    bool ok() const { return error == WriteError::None; }
    static WriteStatus success() { return {}; }
    static WriteStatus failure(WriteError code, std::string text) { return {code, std::move(text)}; }
};

const char* describe(WriteError error);

}  // namespace zevr::writer
