// The output on POSIX systems: links followed with lstat and readlink, the
// temporary file made with mkstemp and put in place with rename, or for a
// new file with renameat2's RENAME_NOREPLACE (a hard link where the file
// system lacks it), so that a file another run finished meanwhile stays.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "output_file.h"
#include "temporary_name.h"

namespace zevr::mux {

namespace {

constexpr int kMostLinks = 40;  // as the kernel's own limit on a path's links

// The one temporary file a run has, for the signal handler.
char pendingPath[PATH_MAX + 1];
volatile std::sig_atomic_t pendingSet = 0;

constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removePendingAndDie(int signal) {
    if (pendingSet != 0) unlink(pendingPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Holds the interrupting signals back while the temporary file is made and
// named for the handler, so that none comes in between and leaves it behind.
class SignalsHeld {
public:
    SignalsHeld() {
        sigemptyset(&held_);
        for (int signal : kWatchedSignals) sigaddset(&held_, signal);
        sigprocmask(SIG_BLOCK, &held_, &before_);
        for (int signal : kWatchedSignals) {
            struct sigaction action {};
            action.sa_handler = removePendingAndDie;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        }
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t held_{};
    sigset_t before_{};
};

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

std::string systemReason() {
    return std::strerror(errno);
}

// rename() that fails with EEXIST where `to` exists.
int renameWithoutReplacing(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
#endif
    if (link(from, to) == 0) {
        unlink(from);
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return -1;
    // A file system without hard links: only a look before the rename is left.
    struct stat status {};
    if (lstat(to, &status) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(from, to);
}

// The file that `path` names once every symbolic link on its last part is followed.
Result<std::string> followLinks(const std::string& path) {
    std::string current = path;
    for (int step = 0; step < kMostLinks; ++step) {
        struct stat status {};
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length < 0) return Failure{"cannot read the link " + current + ": " + systemReason()};
        target.resize(static_cast<std::size_t>(length));
        current = target.front() == '/' ? target : directoryOf(current) + "/" + target;
    }
    return Failure{"the output " + path + " is a chain of more than 40 links"};
}

const char* refusedKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Room for the temporary file's name: the folder's limit on a name, and what
// the limit on a whole path leaves.
std::size_t nameRoom(const std::string& directory) {
    const long nameMax = pathconf(directory.c_str(), _PC_NAME_MAX);
    std::size_t room = nameMax > 0 ? static_cast<std::size_t>(nameMax) : 255;
    const std::size_t used = directory.size() + 1;
    const std::size_t pathRoom = used < PATH_MAX - 1 ? PATH_MAX - 1 - used : 0;
    return room < pathRoom ? room : pathRoom;
}

}  // namespace

void removePendingTemporary() {
    if (pendingSet != 0) unlink(pendingPath);
    pendingSet = 0;
}

Result<OutputTarget> resolveOutput(const std::string& input, const std::string& output, bool overwrite) {
    OutputTarget target{output, output, OutputTarget::Kind::New};
    if (output == kStandardOutputName) {
        if (isatty(STDOUT_FILENO)) {
            return Failure{"standard output is a terminal; send it to a file or a pipe, or name the output"};
        }
        target.kind = OutputTarget::Kind::Stream;
        target.isStandardOutput = true;
        return target;
    }
    struct stat outputStatus {};
    if (stat(output.c_str(), &outputStatus) != 0) {
        // Nothing there yet; a link to nothing makes the file it names.
        auto path = followLinks(output);
        if (!path) return Failure{path.error()};
        target.path = *path;
        return target;
    }

    struct stat inputStatus {};
    if (stat(input.c_str(), &inputStatus) == 0 && inputStatus.st_dev == outputStatus.st_dev &&
        inputStatus.st_ino == outputStatus.st_ino) {
        return Failure{"the output " + output + " is the input"};
    }
    if (S_ISCHR(outputStatus.st_mode) || S_ISFIFO(outputStatus.st_mode)) {
        // Opened by its own name, which also reaches what /dev/stdout stands for.
        target.kind = OutputTarget::Kind::Stream;
        struct stat standardOutput {};
        target.isStandardOutput =
            fstat(STDOUT_FILENO, &standardOutput) == 0 && standardOutput.st_dev == outputStatus.st_dev &&
            standardOutput.st_ino == outputStatus.st_ino && standardOutput.st_rdev == outputStatus.st_rdev;
        return target;
    }
    if (!S_ISREG(outputStatus.st_mode)) {
        return Failure{"the output " + output + " is " + refusedKind(outputStatus.st_mode) +
                       "; zevr-mux writes only files, devices and pipes"};
    }
    if (!overwrite) return Failure{alreadyExistsMessage(output)};
    auto path = followLinks(output);
    if (!path) return Failure{path.error()};
    target.path = *path;
    target.kind = OutputTarget::Kind::RegularFile;
    return target;
}

RecordingOutput::RecordingOutput(OutputTarget target, std::string temporary)
    : target_(std::move(target)), temporary_(std::move(temporary)) {}

Result<std::unique_ptr<RecordingOutput>> RecordingOutput::open(const OutputTarget& target,
                                                               std::vector<std::uint8_t> finishedHeader) {
    if (target.kind == OutputTarget::Kind::Stream) {
        // No O_CREAT: should the device or pipe have gone, nothing is made in its place.
        const int descriptor = target.name == kStandardOutputName
                                   ? dup(STDOUT_FILENO)
                                   : ::open(target.path.c_str(), O_WRONLY | O_NOCTTY);
        if (descriptor < 0) return Failure{"cannot write " + target.name + ": " + systemReason()};
        std::FILE* file = fdopen(descriptor, "wb");
        if (file == nullptr) {
            close(descriptor);
            return Failure{"cannot write " + target.name + ": " + systemReason()};
        }
        std::unique_ptr<RecordingOutput> output(new RecordingOutput(target, ""));
        output->sink_ = std::make_unique<OutputSink>(file, std::move(finishedHeader));
        return output;
    }

    const std::string directory = directoryOf(target.path);
    std::string temporary = directory + "/" + temporaryName(nameOf(target.path), nameRoom(directory));
    const SignalsHeld held;
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        return Failure{"cannot create a file beside " + target.name + ": " + systemReason()};
    }
    setPending(temporary);
    std::unique_ptr<RecordingOutput> output(new RecordingOutput(target, temporary));
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        close(descriptor);
        return Failure{"cannot write " + target.name + ": " + systemReason()};
    }
    output->sink_ = std::make_unique<OutputSink>(file);
    return output;
}

RecordingOutput::~RecordingOutput() {
    if (committed_ || temporary_.empty()) return;
    sink_.reset();
    unlink(temporary_.c_str());
    pendingSet = 0;
}

Result<Done> RecordingOutput::commit() {
    if (!sink_->close()) return Failure{*failure()};
    if (temporary_.empty()) {
        committed_ = true;
        return Done{};
    }
    // mkstemp makes the file private: give it the replaced file's mode and
    // owner, or the mode any new file would get.
    struct stat old {};
    if (target_.kind == OutputTarget::Kind::RegularFile && stat(target_.path.c_str(), &old) == 0) {
        if (chown(temporary_.c_str(), old.st_uid, old.st_gid) != 0) {
            // Only the owner's and root's files keep their owner; the mode is kept either way.
        }
        chmod(temporary_.c_str(), old.st_mode & 07777);
    } else {
        chmod(temporary_.c_str(), 0666 & ~currentUmask());
    }
    // A new file must still be new: another run may have finished one under
    // the name since this one looked.
    const bool replacing = target_.kind == OutputTarget::Kind::RegularFile;
    const int moved = replacing ? rename(temporary_.c_str(), target_.path.c_str())
                                : renameWithoutReplacing(temporary_.c_str(), target_.path.c_str());
    if (moved != 0) {
        if (errno == EEXIST) return Failure{alreadyExistsMessage(target_.name)};
        return Failure{"cannot put the finished recording in place of " + target_.name + ": " +
                       systemReason()};
    }
    committed_ = true;
    pendingSet = 0;
    return Done{};
}

}  // namespace zevr::mux
