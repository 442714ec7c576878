/*
 * Starts a child with its output and error streams on two pipes, collects both until they end or
 * the guard time runs out, then reaps the child. Pipe owns the descriptors, so early returns close
 * them. The results gather in one ChildRun, which describeEnd turns into words.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace zevr::testing {

namespace {

// Owns both ends; -1 marks an end that is closed or was never opened. Copying is disabled because
// two owners would close the same descriptor twice.
class Pipe {
public:
    Pipe() {
        if (::pipe2(ends_.data(), O_CLOEXEC) != 0) {
            ends_ = {-1, -1};
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        closeRead();
        closeWrite();
    }

    bool ok() const { return ends_[0] >= 0; }
    int readEnd() const { return ends_[0]; }
    int writeEnd() const { return ends_[1]; }
    void closeRead() { closeEnd(0); }
    void closeWrite() { closeEnd(1); }

private:
    void closeEnd(int which) {
        if (ends_[which] >= 0) {
            ::close(ends_[which]);
            // Lets closeWrite run early and the destructor run later without a second close, which
            // could hit an unrelated descriptor that reused the number.
            ends_[which] = -1;
        }
    }
    std::array<int, 2> ends_{-1, -1};
};

std::string systemError(const char* what, int code) {
    return std::string(what) + ": " + std::strerror(code);
}

}  // namespace

ChildRun runChild(const std::vector<std::string>& argv, std::chrono::milliseconds guard) {
    ChildRun run;
    if (argv.empty()) {
        run.failure = "no program";
        return run;
    }
    Pipe out;
    Pipe err;
    if (!out.ok() || !err.ok()) {
        run.failure = systemError("pipe2", errno);
        return run;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The duplicates lose close-on-exec; every other descriptor of the pipes
    // closes in the child.
    posix_spawn_file_actions_adddup2(&actions, out.writeEnd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.writeEnd(), STDERR_FILENO);

    std::vector<char*> args;
    // Room for the arguments and the closing null that posix_spawn needs. The pointers borrow from
    // argv, which outlives the call.
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number, so errno is not consulted here.
    if (spawned != 0) {
        run.failure = systemError("posix_spawn", spawned);
        return run;
    }
    // While this process holds a write end, the reads below never see end of file, and even a
    // child that has exited would be reported as hung.
    out.closeWrite();
    err.closeWrite();

    // Both streams are drained together, so that a child that fills one pipe
    // never blocks on it while the other is read.
    const auto deadline = std::chrono::steady_clock::now() + guard;
    std::array<pollfd, 2> watched = {pollfd{out.readEnd(), POLLIN, 0}, pollfd{err.readEnd(), POLLIN, 0}};
    std::array<std::string*, 2> into = {&run.out, &run.err};
    int open = 2;
    while (open > 0) {
        // Worked out afresh each round, so neither output nor an interrupted poll extends the
        // guard. Part milliseconds are dropped: 0.6 ms left counts as 0 and ends the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.hung = true;
            ::kill(pid, SIGKILL);
            break;
        }
        const int ready = ::poll(watched.data(), watched.size(), static_cast<int>(left.count()));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            run.failure = systemError("poll", errno);
            ::kill(pid, SIGKILL);
            break;
        }
        for (std::size_t i = 0; i < watched.size(); ++i) {
            // Any event leads to a read, not just POLLIN: a hang-up may arrive alone, and the read
            // then returns 0 and retires the stream. After a poll timeout both revents are 0, and
            // the next round finds the deadline passed.
            if (watched[i].fd < 0 || watched[i].revents == 0) {
                continue;
            }
            char chunk[65536];
            const ssize_t got = ::read(watched[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                into[i]->append(chunk, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                watched[i].fd = -1;  // poll passes over negative descriptors
                --open;
            }
        }
    }

    int status = 0;
    // Also reached after a kill, so the child is reaped and leaves no zombie.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            run.failure = systemError("waitpid", errno);
            return run;
        }
    }
    if (WIFEXITED(status)) {
        run.exited = true;
        run.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    return run;
}

// The order matters: a child killed at the guard time normally also has signal set to SIGKILL, so
// hung is tested before the signal is named.
std::string describeEnd(const ChildRun& run) {
    if (!run.failure.empty()) {
        return "not run: " + run.failure;
    }
    if (run.hung) {
        return "hung, killed";
    }
    if (run.exited) {
        return "exit status " + std::to_string(run.exitStatus);
    }
    return "ended by signal " + std::to_string(run.signal) + " (" + strsignal(run.signal) + ")";
}

}  // namespace zevr::testing
