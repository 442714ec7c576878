/*
 * Maps each writer error code to a fixed English phrase; the results are string literals, so
 * callers never free them.
 */
#include "zevr/writer/write_status.h"

namespace zevr::writer {

const char* describe(WriteError error) {
    switch (error) {
        case WriteError::None: return "no error";
        case WriteError::HeaderTooLarge: return "stream headers do not fit in the header region";
        case WriteError::FramePeriodTooShort: return "frame period under 1000 microseconds";
        case WriteError::BadChunkId: return "frame chunk id is neither 00dc nor 00db";
        case WriteError::FrameTooLarge: return "frame too large";
        case WriteError::OutputTooLarge: return "output would reach 4 GiB";
        case WriteError::SinkFailed: return "write failed";
        case WriteError::WrongOrder: return "writer used out of order";
    }
    // Reached only by a value outside the cases above; without a default label, compilers can warn
    // about an unhandled enumerator.
    return "unknown error";
}

}  // namespace zevr::writer
