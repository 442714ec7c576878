#pragma once

#include <memory>
#include <string>

#include "result.h"
#include "zevr/writer/byte_sink.h"

namespace zevr::mux {

// Refuses an output that is the input, and an existing output unless overwriting is allowed.
Result<Done> checkOutputPath(const std::string& input, const std::string& output, bool overwrite);

// A temporary file beside the output that becomes the output only when
// commit() succeeds. Until then it is removed on destruction and when the
// process is interrupted (SIGINT, SIGTERM, SIGHUP), so no half recording is left.
class TemporaryOutput {
public:
    static Result<std::unique_ptr<TemporaryOutput>> create(const std::string& output);
    ~TemporaryOutput();
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    writer::ByteSink& sink() { return *sink_; }
    Result<Done> commit();

private:
    TemporaryOutput(std::string output, std::string temporary);

    std::string output_;
    std::string temporary_;
    std::unique_ptr<writer::FileSink> sink_;
    bool committed_ = false;
};

}  // namespace zevr::mux
