#include "image/FileToRead.h"

#include "line/Utf8Path.h"
#include "line/win32/DeviceNames.h"

#include <windows.h>
#include <io.h>

namespace tavlik {

std::FILE* OpenToRead(const std::string& path)
{
    // A device name (COM3, \\.\COM3) is never opened as a file: opening a port may
    // reset the board behind it.
    const std::wstring wide = Utf8Path(path).wstring();
    if (IsDeviceName(wide))
        return nullptr;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return nullptr;
    // Binary: the reader turns CR LF into a line feed itself.
    std::FILE* stream = _wfopen(wide.c_str(), L"rb");
    if (stream != nullptr && GetFileType(HANDLE(_get_osfhandle(_fileno(stream)))) == FILE_TYPE_CHAR) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

LockedStream::LockedStream(std::FILE* stream) : stream_(stream) { _lock_file(stream_); }
LockedStream::~LockedStream() { _unlock_file(stream_); }
int LockedStream::Get() { return _getc_nolock(stream_); }
void LockedStream::Unget(int c) { std::ungetc(c, stream_); }

} // namespace tavlik
