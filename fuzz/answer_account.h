// Keeps count of the host's requests that wait for an answer and checks that
// no request is answered twice and no answer comes unasked.
//
// A request that the component accepted waits until its answer comes. The
// only requests that get none are those displaced by an InitFileFormat with
// a file object or by a Seek: the new request's file operation takes the
// place of the one outstanding, whose completion is then refused. Each such
// case is named below (Displacement). Every other request is answered, and
// one answer already under way is not displaced: the stream header after an
// index failure (see indexFailureDepths_).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "host/format_response.h"

namespace zevr::fuzz {

enum class Request { Open, FileHeader, StreamHeader, Packet, Seek };

// The requests left without an answer on purpose: what waited, and what took
// its place. An open is never displaced by a Seek, which is refused until the
// stream header of the file opened last has loaded its index.
enum class Displacement {
    OpenByReopen,          // InitFileFormat while the file object's Init is outstanding
    FileHeaderByReopen,    // InitFileFormat during the file header's seek or read
    FileHeaderBySeek,      // Seek during the file header's seek or read
    StreamHeaderByReopen,  // InitFileFormat during the stream header's seeks and reads
    StreamHeaderBySeek,    // Seek during the stream header's seeks and reads
    FrameReadByReopen,     // InitFileFormat while a frame read is outstanding
    FrameReadBySeek,       // Seek while a frame read is outstanding
    SeekByReopen,          // InitFileFormat while a key-frame seek is outstanding
    SeekBySeek,            // Seek while a key-frame seek is outstanding
    Count,
};

const char* displacementName(Displacement displacement) noexcept;

class AnswerAccount {
public:
    // A request that the component is asked; its accounting is undone by
    // the caller when the component refuses it. For Open (an InitFileFormat
    // with a file object) and Seek, the waiting requests they take the place
    // of are dropped, each under its Displacement. Empty, or what is wrong
    // if the component accepts the request.
    std::string accepted(Request request);

    // The answer as it arrives, `depth` answers deep inside other answers;
    // empty when it answers a waiting request, otherwise what is wrong.
    std::string answer(host::FormatResponse::EventKind kind, unsigned depth);

    std::size_t waiting() const noexcept;
    std::string describeWaiting() const;

    // How often each displacement has left a request without its answer.
    std::size_t displaced(Displacement displacement) const noexcept {
        return displaced_[static_cast<std::size_t>(displacement)];
    }

private:
    void displace(std::size_t& count, Displacement displacement) noexcept;

    std::size_t open_ = 0;
    std::size_t fileHeader_ = 0;
    std::size_t streamHeader_ = 0;
    std::size_t packet_ = 0;
    std::size_t seek_ = 0;
    // Stream headers whose index failure has ended the stream: the
    // StreamDone came, and their StreamHeaderReady follows it at the same
    // depth, whatever the host does from inside the StreamDone (answers to
    // that come deeper). Neither InitFileFormat nor Seek displaces them.
    std::vector<unsigned> indexFailureDepths_;
    std::array<std::size_t, static_cast<std::size_t>(Displacement::Count)> displaced_{};
};

}  // namespace zevr::fuzz
