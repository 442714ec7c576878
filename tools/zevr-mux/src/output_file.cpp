/*
 * Words the output errors that both platforms' resolveOutput() and commit() report.
 */
#include "output_file.h"

namespace zevr::mux {

std::string alreadyExistsMessage(const std::string& output) {
    return "the output " + output + " already exists (use -y to replace it)";
}

std::optional<std::string> RecordingOutput::failure() const {
    // sink_ stays null until open() fills it in.
    if (!sink_ || !sink_->failure()) return std::nullopt;
    return "cannot write " + target_.name + ": " + *sink_->failure();
}

}  // namespace zevr::mux
