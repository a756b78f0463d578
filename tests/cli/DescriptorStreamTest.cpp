// stdout that loses a write fails the run and says why.

#include "cli/DescriptorStream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>

namespace tavlik::test {
namespace {

using namespace cli;

// The whole text, more than one buffer's worth, so that writes happen before the end.
const std::string kLongLog = std::string(10000, 'x') + "\n";

// OpenFd is a plain function pointer, so the descriptor is opened when the test runs and not when
// the table is built. Error is the errno value that Finish must return, and Reason its text in the
// message.
struct BrokenOutput {
    const char* What;
    int (*OpenFd)();
    int Error;
    const char* Reason;
};

TEST(DescriptorStream, ALostWriteFailsTheRunWithItsReason)
{
    const BrokenOutput cases[] = {
        {"a full disk", [] { return ::open("/dev/full", O_WRONLY); }, ENOSPC, "No space left on device"},
        {"a closed stdout", [] { return -1; }, EBADF, "Bad file descriptor"},
    };
    for (const BrokenOutput& broken : cases) {
        SCOPED_TRACE(broken.What);
        const int fd = broken.OpenFd();
        for (const int status : {0, 1, 2}) {
            // A fresh stream for each status, so that an error kept by the previous one cannot
            // decide this round.
            DescriptorStream out(fd);
            out << kLongLog << "the last line\n";
            std::ostringstream err;
            const int checked = CheckedExitStatus(status, out, err);
            // Only success is turned into 1; a run that already failed with 1 or 2 keeps its
            // status, though the write error is still reported.
            EXPECT_EQ(checked, status == 0 ? 1 : status);
            EXPECT_EQ(err.str(), std::string("tavlik-cli: write error: ") + broken.Reason + "\n");
            EXPECT_EQ(out.Finish(), broken.Error);
        }
        if (fd >= 0)
            ::close(fd);
    }
}

TEST(DescriptorStream, EverythingWrittenArrivesAndTheStatusStands)
{
    int pipeFds[2];
    // Nothing reads while the stream writes; the few bytes wait in the pipe until the loop below
    // collects them.
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::fcntl(pipeFds[1], F_SETPIPE_SZ, 1 << 16);
    {
        DescriptorStream out(pipeFds[1]);
        out << "first\n" << std::flush << "second\n";
        std::ostringstream err;
        EXPECT_EQ(CheckedExitStatus(0, out, err), 0);
        EXPECT_EQ(err.str(), "");
    }
    ::close(pipeFds[1]);
    std::string arrived;
    char chunk[256];
    // read returns 0 only once the write end is closed, which is why that happens before this
    // loop.
    for (ssize_t got; (got = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        arrived.append(chunk, std::size_t(got));
    ::close(pipeFds[0]);
    EXPECT_EQ(arrived, "first\nsecond\n");
}

} // namespace
} // namespace tavlik::test
