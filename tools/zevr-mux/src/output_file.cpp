#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace zevr::mux {

namespace {

// The one temporary file a run has, for the signal handler.
char pendingPath[PATH_MAX + 1];
volatile std::sig_atomic_t pendingSet = 0;

extern "C" void removePendingAndDie(int signal) {
    if (pendingSet != 0) unlink(pendingPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void watchSignals() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, removePendingAndDie);
}

void setPending(const std::string& path) {
    pendingSet = 0;
    std::strncpy(pendingPath, path.c_str(), PATH_MAX);
    pendingPath[PATH_MAX] = '\0';
    pendingSet = 1;
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

Result<Done> checkOutputPath(const std::string& input, const std::string& output, bool overwrite) {
    struct stat inputStatus {};
    struct stat outputStatus {};
    if (stat(output.c_str(), &outputStatus) != 0) return Done{};
    if (stat(input.c_str(), &inputStatus) == 0 && inputStatus.st_dev == outputStatus.st_dev &&
        inputStatus.st_ino == outputStatus.st_ino) {
        return Failure{"the output " + output + " is the input"};
    }
    if (S_ISDIR(outputStatus.st_mode)) return Failure{"the output " + output + " is a directory"};
    if (!overwrite) return Failure{"the output " + output + " already exists (use -y to overwrite it)"};
    return Done{};
}

TemporaryOutput::TemporaryOutput(std::string output, std::string temporary)
    : output_(std::move(output)), temporary_(std::move(temporary)) {}

Result<std::unique_ptr<TemporaryOutput>> TemporaryOutput::create(const std::string& output) {
    std::string pattern = directoryOf(output) + "/." + nameOf(output) + ".XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) return Failure{"cannot create a file beside " + output + ": " + std::strerror(errno)};
    close(descriptor);
    watchSignals();
    setPending(pattern);

    std::unique_ptr<TemporaryOutput> temporary(new TemporaryOutput(output, pattern));
    temporary->sink_ = std::make_unique<writer::FileSink>(pattern);
    if (!temporary->sink_->isOpen()) return Failure{"cannot write " + pattern + ": " + std::strerror(errno)};
    return temporary;
}

TemporaryOutput::~TemporaryOutput() {
    if (committed_) return;
    sink_.reset();
    unlink(temporary_.c_str());
    pendingSet = 0;
}

Result<Done> TemporaryOutput::commit() {
    if (!sink_->close()) return Failure{"cannot write " + output_ + ": " + std::strerror(errno)};
    // mkstemp makes the file private; give it the mode any new file would get.
    chmod(temporary_.c_str(), 0666 & ~currentUmask());
    if (rename(temporary_.c_str(), output_.c_str()) != 0) {
        return Failure{"cannot rename the finished recording to " + output_ + ": " + std::strerror(errno)};
    }
    committed_ = true;
    pendingSet = 0;
    return Done{};
}

}  // namespace zevr::mux
