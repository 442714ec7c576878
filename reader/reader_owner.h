// What the reader asks of the component that holds it. The reader's steps
// call the file object only through CallFile, since the component keeps
// itself alive across the call and takes a call that failed inside itself
// as completed there, through its transition table. The other two are the
// points where the reader moves packet delivery, which it does not hold:
// a stream that ends without an index stops the packet clock, and a file
// moved back to frame 0 restarts delivery at frame 0.
#pragma once

#include "rma/types.h"

namespace zevr {

enum class FileCall : rma::UINT8 { Init, Seek, Read };

class ReaderOwner {
public:
    // False when the component is gone on return: the host let go of it
    // from inside the call.
    virtual bool CallFile(FileCall call, rma::UINT32 argument) = 0;
    // The packet clock goes to 0, as whenever the stream is ended.
    virtual void StopPacketClock() = 0;
    // The frame number and the clock are 0, and no dropped frame waits to
    // be read again.
    virtual void DeliverFromFirstFrame() = 0;

protected:
    ReaderOwner() = default;
    ReaderOwner(const ReaderOwner&) = default;
    ReaderOwner& operator=(const ReaderOwner&) = default;
    ~ReaderOwner() = default;
};

}  // namespace zevr
