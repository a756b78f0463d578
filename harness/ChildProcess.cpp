/*
 * Starts a program with posix_spawn, gathers its two output streams in memory and records how it
 * ended. Pump is the one place that reads the pipes, and Reap the one place that collects the exit
 * status; ReadLine, Wait and Stop are loops around them. Once Reap has set ended_, the pid is
 * neither waited for nor signalled again, as the system may have given it to another process.
 */
#include "harness/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

extern char** environ;

namespace tavlik::test {
namespace {

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& additions)
{
    std::map<std::string, std::string> byName;
    const auto add = [&byName](const std::string& entry) {
        // The name is the key, so a later entry replaces an earlier one: PATH=/a from environ,
        // then PATH=/b from additions, leaves only PATH=/b.
        byName[entry.substr(0, entry.find('='))] = entry;
    };
    for (char** entry = environ; *entry != nullptr; ++entry)
        add(*entry);
    for (const std::string& entry : additions)
        add(entry);
    std::vector<std::string> merged;
    for (const auto& [name, entry] : byName)
        merged.push_back(entry);
    return merged;
}

// The pointers lead into texts, which must stay alive and unchanged while they are in use; the
// closing null marks the end of the array for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Never negative, because poll takes a negative timeout as no limit; less than a whole millisecond
// counts as 0.
int MillisLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
{
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec: a pipe of one child must not stay open in the next one, or its
    // reader would never see the end.
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        error_ = std::strerror(errno);
        return;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        error_ = std::strerror(errno);
        close(outPipe[0]);
        close(outPipe[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);

    std::vector<std::string> args = argv;
    std::vector<std::string> env = MergedEnvironment(environment);
    std::vector<char*> argPointers = Pointers(args);
    std::vector<char*> envPointers = Pointers(env);
    started_ = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copies of the write ends must go, or the pipes would never report their end
    // here.
    close(outPipe[1]);
    close(errPipe[1]);
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    if (spawned != 0) {
        // posix_spawn returns its error number instead of setting errno, and may leave pid_
        // undefined after a failure; -1 keeps Started() false.
        pid_ = -1;
        error_ = args[0] + ": " + std::strerror(spawned);
    }
}

ChildProcess::~ChildProcess()
{
    Stop();
    if (outFd_ >= 0)
        close(outFd_);
    if (errFd_ >= 0)
        close(errFd_);
}

bool ChildProcess::Pump(int timeoutMillis)
{
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (outFd_ < 0 && errFd_ < 0)
        return false;
    // poll skips a descriptor of -1 and sets its revents to 0, so one closed stream does not
    // disturb the other.
    const int ready = poll(fds, 2, timeoutMillis);
    if (ready <= 0)
        return true;
    const std::pair<int*, std::string*> streams[] = {{&outFd_, &out_}, {&errFd_, &err_}};
    for (int i = 0; i < 2; ++i) {
        if (fds[i].revents == 0)
            continue;
        char buffer[4096];
        // A hang-up also sets revents; read then returns the remaining bytes first and 0 after
        // them, which closes the stream.
        const ssize_t n = read(*streams[i].first, buffer, sizeof buffer);
        if (n > 0) {
            streams[i].second->append(buffer, std::size_t(n));
        } else if (n == 0 || errno != EINTR) {
            close(*streams[i].first);
            *streams[i].first = -1;
        }
    }
    return outFd_ >= 0 || errFd_ >= 0;
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::size_t end = out_.find('\n');
        if (end != std::string::npos) {
            std::string line = out_.substr(0, end);
            out_.erase(0, end + 1);
            return line;
        }
        const int left = MillisLeft(deadline);
        // Text without a closing newline is not returned but stays in out_ for Wait.
        if (left == 0 || !Pump(left))
            return std::nullopt;
    }
}

void ChildProcess::Reap(int options)
{
    if (pid_ <= 0 || ended_)
        return;
    int status = 0;
    rusage usage{};
    // With WNOHANG a child still running gives 0, which leaves ended_ empty for a later try.
    if (wait4(pid_, &status, options, &usage) != pid_)
        return;
    ProcessResult result;
    result.Elapsed = std::chrono::steady_clock::now() - started_;
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Usage = usage;
    ended_ = result;
}

ProcessResult ChildProcess::Wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    // The pipes close when the child (and anything it left running) has gone.
    while (Started() && !ended_) {
        const int left = MillisLeft(deadline);
        if (left == 0) {
            timedOut = true;
            Stop();
            break;
        }
        // Turns of at most 50 ms let the loop notice a child that has exited while a process it
        // started still holds the pipes.
        if (!Pump(std::min(left, 50)))
            Reap(0);
        else
            Reap(WNOHANG);
    }
    // What is still in the pipes; bounded, in case something else holds them open.
    for (int i = 0; i < 20 && (outFd_ >= 0 || errFd_ >= 0); ++i)
        Pump(5);
    ProcessResult result = ended_.value_or(ProcessResult());
    result.TimedOut = timedOut;
    result.Out = out_;
    result.Err = err_.empty() && !Started() ? error_ : err_;
    return result;
}

void ChildProcess::Stop()
{
    if (!Started() || ended_)
        return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100 && !ended_; ++i) {
        Reap(WNOHANG);
        if (!ended_)
            usleep(10'000);
    }
    if (!ended_) {
        // SIGKILL cannot be caught or ignored, so the wait without WNOHANG that follows can be
        // relied on to end.
        kill(pid_, SIGKILL);
        Reap(0);
    }
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         std::chrono::milliseconds timeout)
{
    ChildProcess child(argv, environment);
    return child.Wait(timeout);
}

} // namespace tavlik::test
