#include "cli/DescriptorStream.h"

#include "cli/CommandLine.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavlik::cli {

DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd)
{
    setp(buffer_, buffer_ + sizeof buffer_);
}

DescriptorBuffer::~DescriptorBuffer()
{
    Drain();
}

bool DescriptorBuffer::Drain()
{
    const char* next = pbase();
    const char* const end = pptr();
    // After a failure nothing more is written: the reader has already lost a part.
    while (error_ == 0 && next < end) {
        // write may take fewer bytes than offered: of 4096 it may take 1000, and the next pass
        // then offers the other 3096.
        const ssize_t written = ::write(fd_, next, std::size_t(end - next));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A return of 0 sets no errno, so EIO is recorded; error_ must not stay 0 after a
            // loss.
            error_ = written < 0 ? errno : EIO;
            break;
        }
        next += written;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return error_ == 0;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c)
{
    if (!Drain())
        return traits_type::eof();
    // Drain has emptied the buffer, so there is room for c; eof asks for the flush alone.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int DescriptorBuffer::sync()
{
    return Drain() ? 0 : -1;
}

int DescriptorStream::Finish()
{
    flush();
    return buffer_.Error();
}

int CheckedExitStatus(int status, DescriptorStream& out, std::ostream& err)
{
    // Finish flushes first, so a failure on the last buffered bytes counts too.
    const int error = out.Finish();
    if (error == 0)
        return status;
    err << kProgramName << ": write error: " << std::strerror(error) << '\n' << std::flush;
    return status == 0 ? 1 : status;
}

} // namespace tavlik::cli
