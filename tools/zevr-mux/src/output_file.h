#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output_sink.h"
#include "result.h"

namespace zevr::mux {

// What the output's name stands for, found before anything is written.
struct OutputTarget {
    enum class Kind {
        New,          // nothing there yet: a new file
        RegularFile,  // an existing file, replaced as a whole (-y)
        Stream,       // a character device or a pipe: written straight into
    };
    std::string name;  // as the user gave it, for messages
    std::string path;  // the file that is written: the output, or what its links point to
    Kind kind = Kind::New;
    bool isStandardOutput = false;  // the recording goes where the result line would
};

// The name that stands for standard output, as in most tools.
inline constexpr const char* kStandardOutputName = "-";

// Why an output that exists is left alone without -y.
std::string alreadyExistsMessage(const std::string& output);

// Removes the run's temporary file, if any: for a run that ends without
// unwinding (std::terminate).
void removePendingTemporary();

// "-" is standard output, refused when it is a terminal.
// Follows symbolic links to the file they name and refuses: the input itself,
// an existing regular file without `overwrite`, and anything that is neither a
// regular file, a character device nor a pipe (a directory, a block device, a socket).
Result<OutputTarget> resolveOutput(const std::string& input, const std::string& output, bool overwrite);

// Where the recording is written. A new or replaced file is first written
// under a temporary name beside it, which takes its place only when commit()
// succeeds; until then it is removed on destruction and when the process is
// interrupted, so no half recording is left and the old file stays whole. A
// replaced file keeps its permissions. A new file never replaces one that
// appeared after resolveOutput() looked: commit() fails as if it had been there. A device or pipe is written
// straight into, with the header region finished ahead (see OutputSink).
class RecordingOutput {
public:
    static Result<std::unique_ptr<RecordingOutput>> open(const OutputTarget& target,
                                                         std::vector<std::uint8_t> finishedHeader);
    ~RecordingOutput();
    RecordingOutput(const RecordingOutput&) = delete;
    RecordingOutput& operator=(const RecordingOutput&) = delete;

    OutputSink& sink() { return *sink_; }
    // "cannot write OUTPUT: reason" once the sink has failed.
    std::optional<std::string> failure() const;
    Result<Done> commit();

private:
    RecordingOutput(OutputTarget target, std::string temporary);

    OutputTarget target_;
    std::string temporary_;  // empty when written straight into
    std::unique_ptr<OutputSink> sink_;
    bool committed_ = false;
};

}  // namespace zevr::mux
