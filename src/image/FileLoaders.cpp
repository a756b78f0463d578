#include "image/FileLoaders.h"

#include "image/IntelHex.h"
#include "image/FileToRead.h"
#include "image/PartFit.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace tavlik {

namespace {

// What differs between the program and the EEPROM side.
struct LoaderSide {
    InputFile File;
    const char* Title;
    const char* SuccessText; // followed by the byte count
    std::string& Path;
    std::uint8_t* Image;
    int Capacity; // of the image; the bytes beyond Size stay erased
    int Size;     // the part's memory: what the file may fill
    HexAddressRecords Records;
    int& NumBytes;
    int& MaxAddress;
    HexPageMarks Marks;   // the program side counts the bytes of each piece of its file
    int UnwrittenFrom = 0; // where the range that no job writes begins; 0: none
    const Part& ForPart;
    // Why the loaded file does not fit the part; empty when it does.
    std::string (*FitProblem)(int numBytes, int maxAddress, const Part& part);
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
void ReportUnwritten(JobEvents& events, const LoaderSide& side)
{
    const int bytes = UnwrittenBytes(side);
    if (bytes == 0)
        return;
    char line[128];
    std::snprintf(line, sizeof line, "%d bytes of the file lie in the boot section (%x-%x h) and are not written\r\n",
                  bytes, unsigned(side.UnwrittenFrom), unsigned(side.Size - 1));
    events.Log(line);
}

void SetJobs(JobEvents& events, const LoaderSide& side, bool enable, int numBytes, int maxAddress)
{
    events.InputLoaded(side.File, enable);
    side.NumBytes = numBytes;
    side.MaxAddress = maxAddress;
    if (!enable && side.Marks.Pages != nullptr)
        std::fill_n(side.Marks.Pages, side.Capacity / side.Marks.PageSize, 0);
}

// The loader's own boxes ask for no icon (the window shows its warning icon).
JobResult LoaderResult(bool ok, const std::string& text)
{
    return TextResult(ok, text, MB_OK);
}

int LoadHexFile(const LoaderSide& side, const std::string& path, JobEvents& events)
{
    std::string chosen = path;
    if (chosen.empty()) {
        FileDialogRequest request;
        request.Save = false;
        request.Title = side.Title;
        request.DefaultExtension = "hex";
        request.InitialPath = side.Path;
        request.Filter = kHexFileFilter;
        request.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT;
        if (!events.ChoosePath(request, chosen))
            return 0;
    }
    side.Path = chosen;

    std::FILE* stream = OpenToRead(chosen);
    if (stream == nullptr) {
        events.Result(LoaderResult(false, "Error open " + chosen));
        SetJobs(events, side, false, 0, 0);
        return 0;
    }
    events.InputOpened(side.File, chosen);
    // What lies beyond the part (after a load for a larger one) is erased, and no page
    // there counts as the file's.
    std::fill(side.Image + side.Size, side.Image + side.Capacity, std::uint8_t(0xFF));
    if (side.Marks.Pages != nullptr)
        std::fill_n(side.Marks.Pages, side.Capacity / side.Marks.PageSize, 0);
    int numBytes = 0;
    int maxAddress = 0;
    // The classic part's files end at its memory with the text of old; another part's
    // are read whole, so that one beyond the part gets the text that names its limit.
    const HexBeyondImage beyond = side.ForPart == kClassicPart ? HexBeyondImage::Fail : HexBeyondImage::Count;
    const int loaded =
        ReadHex(stream, side.Image, side.Size, numBytes, maxAddress, events, side.Marks, side.Records, beyond);
    std::fclose(stream);
    if (!loaded) {
        events.Result(LoaderResult(false, "Error read hex file"));
        SetJobs(events, side, false, 0, 0);
        return 0;
    }
    if (const std::string problem = side.FitProblem(numBytes, maxAddress, side.ForPart); !problem.empty()) {
        events.Result(TextResult(false, problem, MB_ICONWARNING));
        SetJobs(events, side, false, 0, 0);
        return 0;
    }
    events.Result(LoaderResult(true, side.SuccessText + std::to_string(numBytes)));
    ReportUnwritten(events, side);
    SetJobs(events, side, true, numBytes, maxAddress);
    return 1;
}

// A part other than the classic one also reads linear address records: only the
// classic part's files keep every rule of old.
HexAddressRecords RecordsFor(const Part& part)
{
    return part == kClassicPart ? HexAddressRecords::Segment : HexAddressRecords::Linear;
}

} // namespace

int LoadProgramFile(MemoryImages& images, JobEvents& events, const std::string& path)
{
    const Part& part = FilePart(images);
    // Only the classic part keeps data in its boot section; any other refuses it.
    const int unwrittenFrom = part == kClassicPart ? part.BootStart : 0;
    return LoadHexFile({InputFile::Program, "Открыть файл программы", "Data file read success\nNumBytes=",
                        images.ProgramFileName, images.FlashImage, kFlashCapacity, part.FlashSize,
                        RecordsFor(part), images.ProgramNumBytes, images.ProgramMaxAddress,
                        {images.ProgramFilePages, kFileMarkSize}, unwrittenFrom, part, ProgramFitProblem},
                       path, events);
}

int LoadEepromFile(MemoryImages& images, JobEvents& events, const std::string& path)
{
    const Part& part = FilePart(images);
    return LoadHexFile({InputFile::Eeprom, "Открыть файл ПЗУ", "EEPROM file read success\nNumBytes=",
                        images.EepromFileName, images.EepromImage, kEepromCapacity, part.EepromSize,
                        RecordsFor(part), images.EepromNumBytes, images.EepromMaxAddress, {}, 0, part,
                        EepromFitProblem},
                       path, events);
}

int LoadInputFile(InputFile file, MemoryImages& images, JobEvents& events, const std::string& path)
{
    return file == InputFile::Program ? LoadProgramFile(images, events, path) : LoadEepromFile(images, events, path);
}

void CopyLoadedFile(InputFile file, const MemoryImages& from, MemoryImages& to)
{
    to.NamedPart = from.NamedPart;
    to.UnnamedPart = from.UnnamedPart;
    if (file == InputFile::Program) {
        std::copy(std::begin(from.FlashImage), std::end(from.FlashImage), to.FlashImage);
        std::copy(std::begin(from.ProgramFilePages), std::end(from.ProgramFilePages), to.ProgramFilePages);
        to.ProgramFileName = from.ProgramFileName;
        to.ProgramNumBytes = from.ProgramNumBytes;
        to.ProgramMaxAddress = from.ProgramMaxAddress;
    } else {
        std::copy(std::begin(from.EepromImage), std::end(from.EepromImage), to.EepromImage);
        to.EepromFileName = from.EepromFileName;
        to.EepromNumBytes = from.EepromNumBytes;
        to.EepromMaxAddress = from.EepromMaxAddress;
    }
}

} // namespace tavlik
