#include "image/FileLoaders.h"

#include "host/BoxThenLog.h"
#include "host/ControlIds.h"
#include "image/IntelHex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace tavlik {

namespace {

// What differs between the program and the EEPROM side.
struct LoaderSide {
    const char* Title;
    const char* SuccessText; // followed by the byte count
    int EditBox;
    int WriteButton;
    int VerifyButton;
    std::string& Path;
    std::uint8_t* Image;
    int Size;
    int& NumBytes;
    int& MaxAddress;
    HexPageMarks Marks;   // the program side counts the bytes of each piece of its file
    int UnwrittenFrom = 0; // where the range that no job writes begins; 0: none
};

// How many of the file's bytes lie where no job writes them, in pages counted by Marks.
int UnwrittenBytes(const LoaderSide& side)
{
    if (side.UnwrittenFrom == 0 || side.Marks.Pages == nullptr)
        return 0;
    int bytes = 0;
    for (int page = side.UnwrittenFrom / side.Marks.PageSize; page < side.Size / side.Marks.PageSize; ++page)
        bytes += side.Marks.Pages[page];
    return bytes;
}

// One line of its own after the loader's report: data that loads but never reaches the
// device must not pass in silence.
void ReportUnwritten(WindowServices& ui, const LoaderSide& side)
{
    const int bytes = UnwrittenBytes(side);
    if (bytes == 0)
        return;
    char line[128];
    std::snprintf(line, sizeof line, "%d bytes of the file lie in the boot section (%x-%x h) and are not written\r\n",
                  bytes, unsigned(side.UnwrittenFrom), unsigned(side.Size - 1));
    ui.AppendLog(line);
}

void SetJobs(WindowServices& ui, const LoaderSide& side, bool enable, int numBytes, int maxAddress)
{
    ui.EnableItem(side.WriteButton, enable);
    ui.EnableItem(side.VerifyButton, enable);
    side.NumBytes = numBytes;
    side.MaxAddress = maxAddress;
    if (!enable && side.Marks.Pages != nullptr)
        std::fill_n(side.Marks.Pages, side.Size / side.Marks.PageSize, 0);
}

// The chosen file, open for reading, or null. Opening a named pipe waits for a writer,
// perhaps for ever, so the open does not wait: a pipe that has one (a shell's <(...))
// is then read as it sends, one without reads as empty. A device stays non-blocking,
// so that one with nothing to say ends the load instead of holding it.
std::FILE* OpenToRead(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* stream = ::fdopen(fd, "r");
    if (stream == nullptr)
        ::close(fd);
    return stream;
}

int LoadHexFile(const LoaderSide& side, WindowServices& ui)
{
    FileDialogRequest request;
    request.Save = false;
    request.Title = side.Title;
    request.DefaultExtension = "hex";
    request.InitialPath = side.Path;
    request.Filter = kHexFileFilter;
    request.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT;
    std::string chosen;
    if (!ui.FileDialog(request, chosen))
        return 0;
    side.Path = chosen;

    std::FILE* stream = OpenToRead(chosen);
    if (stream == nullptr) {
        BoxThenLog(ui, "Error open " + chosen, MB_OK);
        SetJobs(ui, side, false, 0, 0);
        return 0;
    }
    ui.SetItemText(side.EditBox, chosen);
    int numBytes = 0;
    int maxAddress = 0;
    const int loaded = ReadHex(stream, side.Image, side.Size, numBytes, maxAddress, ui, side.Marks);
    if (loaded) {
        BoxThenLog(ui, side.SuccessText + std::to_string(numBytes), MB_OK);
        ReportUnwritten(ui, side);
        SetJobs(ui, side, true, numBytes, maxAddress);
    } else {
        BoxThenLog(ui, "Error read hex file", MB_OK);
        SetJobs(ui, side, false, 0, 0);
    }
    std::fclose(stream);
    return loaded;
}

} // namespace

int LoadProgramFile(MemoryImages& images, WindowServices& ui)
{
    return LoadHexFile({"Открыть файл программы", "Data file read success\nNumBytes=", IDC_PROGRAM_PATH,
                        IDC_WRITE_PROGRAM, IDC_VERIFY_PROGRAM, images.ProgramFileName, images.FlashImage,
                        kFlashSize, images.ProgramNumBytes, images.ProgramMaxAddress,
                        {images.ProgramFilePages, kFileMarkSize}, kProgramSize},
                       ui);
}

int LoadEepromFile(MemoryImages& images, WindowServices& ui)
{
    return LoadHexFile({"Открыть файл ПЗУ", "EEPROM file read success\nNumBytes=", IDC_EEPROM_PATH,
                        IDC_WRITE_EEPROM, IDC_VERIFY_EEPROM, images.EepromFileName, images.EepromImage,
                        kEepromSize, images.EepromNumBytes, images.EepromMaxAddress, {}},
                       ui);
}

} // namespace tavlik
