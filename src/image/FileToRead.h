#pragma once
// Opening an input file and reading it a character at a time, the system's way.

#include <cstdio>
#include <string>

namespace tavlik {

// The file, open for reading, or null. Opening a named pipe waits for a writer,
// perhaps for ever, so the open does not wait: a pipe that has one (a shell's <(...))
// is then read as it sends, one without reads as empty. A device stays non-blocking,
// so that one with nothing to say ends the load instead of holding it.
std::FILE* OpenToRead(const std::string& path);

// The stream held for one thread while characters are taken without a lock each.
class LockedStream {
public:
    explicit LockedStream(std::FILE* stream);
    ~LockedStream();
    LockedStream(const LockedStream&) = delete;
    LockedStream& operator=(const LockedStream&) = delete;
    int Get();
    void Unget(int c);

private:
    std::FILE* stream_;
};

} // namespace tavlik
