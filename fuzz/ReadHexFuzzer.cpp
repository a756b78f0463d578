// Feeds arbitrary bytes to ReadHex as a file, into a program-sized and an
// EEPROM-sized image. The images are heap blocks of exactly their size, so the
// sanitizer sees any access outside them.

#include "image/IntelHex.h"
#include "image/MemoryImages.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

class SilentWindow : public tavlik::WindowServices {
public:
    int MessageBox(const std::string&, unsigned) override { return tavlik::IDOK; }
    bool FileDialog(const tavlik::FileDialogRequest&, std::string&) override { return false; }
    bool ReplaceExistingFile(const std::string&) override { return false; }
    void SetItemText(int, const std::string&) override {}
    void EnableItem(int, bool) override {}
    void CheckItem(int, bool) override {}
    bool IsItemChecked(int) override { return false; }
    void AppendLog(const std::string&) override {}
    void ClearLog() override {}
    void SetProgress(int) override {}
    void PumpEvents() override {}
    void EndWindow() override {}
};

void ReadInto(const std::uint8_t* data, std::size_t size, int imageSize)
{
    char empty = 0;
    void* text = size == 0 ? static_cast<void*>(&empty) : const_cast<std::uint8_t*>(data);
    std::FILE* stream = fmemopen(text, size, "r");
    if (stream == nullptr)
        std::abort();
    std::vector<std::uint8_t> image(static_cast<std::size_t>(imageSize));
    SilentWindow ui;
    int byteCount = -1;
    int maxAddress = -1;
    if (tavlik::ReadHex(stream, image.data(), imageSize, byteCount, maxAddress, ui) == 1) {
        // A stored address is always inside the image.
        if (byteCount < 0 || maxAddress < 0 || maxAddress >= imageSize)
            std::abort();
    } else if (byteCount != -1 || maxAddress != -1) {
        std::abort(); // the results are written only on success
    }
    std::fclose(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ReadInto(data, size, tavlik::kFlashSize);
    ReadInto(data, size, tavlik::kEepromSize);
    return 0;
}
