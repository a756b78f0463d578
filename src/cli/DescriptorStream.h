#pragma once
// stdout as a stream that remembers why a write failed: a log that did not reach its
// reader (a full disk, a closed stdout) must fail the run, not vanish.

#include <ostream>
#include <streambuf>
#include <string>

namespace tavlik::cli {

class DescriptorBuffer final : public std::streambuf {
public:
    // fd is not owned; -1 stands for a descriptor that was closed, so every write fails.
    explicit DescriptorBuffer(int fd);
    ~DescriptorBuffer() override;

    // errno of the first write that failed, 0 while all went out.
    int Error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool Drain();

    int fd_;
    int error_ = 0;
    char buffer_[4096];
};

class DescriptorStream final : public std::ostream {
public:
    explicit DescriptorStream(int fd) : std::ostream(nullptr), buffer_(fd) { rdbuf(&buffer_); }
    // Flushes; errno of the first failed write, 0 when everything went out.
    int Finish();

private:
    DescriptorBuffer buffer_;
};

// The end of a run: when out lost a write, says why on err and turns a success into 1.
int CheckedExitStatus(int status, DescriptorStream& out, std::ostream& err);

// Opens /dev/null on any of the descriptors 0, 1 and 2 that is closed, so that no port
// or file opened later takes its number and receives what is meant for the terminal.
// Returns true when stdout was among them.
bool ReserveStandardDescriptors();

} // namespace tavlik::cli
