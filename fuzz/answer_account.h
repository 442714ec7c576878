// Keeps count of the host's requests that wait for an answer and checks that
// no request is answered twice and no answer comes unasked.
//
// A request that the component accepted waits until its answer comes. An
// accepted Seek takes the place of every file-work request still waiting
// (they get no answer), and so does an InitFileFormat that opens a file
// object; a second Seek or InitFileFormat before the answer of the first
// leaves one answer owed, not two. The one answer already under way when
// they come is the stream header after an index failure (see
// displaceStreamHeaders).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/format_response.h"

namespace zevr::fuzz {

enum class Request { Open, FileHeader, StreamHeader, Packet, Seek };

class AnswerAccount {
public:
    // A request that returned PNR_OK. For Open (an InitFileFormat with a
    // file object) and Seek, the waiting requests they displace are dropped.
    void accepted(Request request) noexcept;

    // The answer as it arrives, `depth` answers deep inside other answers;
    // empty when it answers a waiting request, otherwise what is wrong.
    std::string answer(host::FormatResponse::EventKind kind, unsigned depth);

    std::size_t waiting() const noexcept;
    std::string describeWaiting() const;

private:
    void displaceStreamHeaders() noexcept;

    std::size_t open_ = 0;
    std::size_t fileHeader_ = 0;
    std::size_t streamHeader_ = 0;
    std::size_t packet_ = 0;
    std::size_t seek_ = 0;
    // Stream headers whose index failure has ended the stream: the
    // StreamDone came, and their StreamHeaderReady follows it at the same
    // depth, whatever the host does from inside the StreamDone (answers to
    // that come deeper).
    std::vector<unsigned> indexFailureDepths_;
};

}  // namespace zevr::fuzz
