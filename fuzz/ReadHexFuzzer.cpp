// Feeds arbitrary bytes to the HEX reader (ParseHex) as a file, into a program-sized
// and an EEPROM-sized image, and with linear address records into the largest part's. The images are heap blocks of exactly their size, so the
// sanitizer sees any access outside them.

#include "image/IntelHex.h"
#include "image/MemoryImages.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void ReadInto(const std::uint8_t* data, std::size_t size, int imageSize,
              tavlik::HexAddressRecords records = tavlik::HexAddressRecords::Segment)
{
    char empty = 0;
    void* text = size == 0 ? static_cast<void*>(&empty) : const_cast<std::uint8_t*>(data);
    std::FILE* stream = fmemopen(text, size, "r");
    if (stream == nullptr)
        std::abort();
    std::vector<std::uint8_t> image(static_cast<std::size_t>(imageSize));
    const tavlik::HexReadOutcome outcome = tavlik::ParseHex(stream, image.data(), imageSize, {}, records);
    // A stored address is always inside the image.
    if (!outcome.Failure && (outcome.ByteCount < 0 || outcome.MaxAddress < 0 || outcome.MaxAddress >= imageSize))
        std::abort();
    std::fclose(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ReadInto(data, size, tavlik::kClassicPart.FlashSize);
    ReadInto(data, size, tavlik::kClassicPart.EepromSize);
    ReadInto(data, size, 0x40000, tavlik::HexAddressRecords::Linear);
    return 0;
}
