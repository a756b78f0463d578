#pragma once
// A microcontroller as the jobs see it: how large its memories are, how its flash is
// cut into pages, where the application area the host may write ends, and the
// signature by which a loader names it.

#include <array>
#include <cstdint>
#include <string_view>

namespace tavlik {

using Signature = std::array<std::uint8_t, 3>;

struct Part {
    const char* Name;     // as users know it: "ATmega644"
    const char* Id;       // avrdude's short name: "m644"
    Signature DeviceSignature;
    int FlashSize;        // bytes
    int PageSize;         // bytes of one flash page
    // The first byte of the boot section: the host writes the flash below it only. The
    // table gives the 1024-word section of our own loader; a loader whose own section
    // begins elsewhere says where (WithBootStart).
    int BootStart;
    int EepromSize;       // bytes
    // What the chip takes at most, by its own timer: erasing a flash page, writing one,
    // and programming one EEPROM byte. The loaders wait that long beside the line; the
    // emulated devices take as long.
    int PageEraseMicros = 4500;
    int PageWriteMicros = 4500;
    int EepromByteMicros = 3400;

    constexpr int FlashPages() const { return FlashSize / PageSize; }
    // The pages of the application area, 0 up to the one below BootStart.
    constexpr int ApplicationPages() const { return BootStart / PageSize; }
    // A page erased, then written.
    constexpr int PageProgramMicros() const { return PageEraseMicros + PageWriteMicros; }
    // By what the names say, not where they are: the same text may lie at two addresses
    // (one for each file that uses the table, in a sanitizer's build).
    constexpr bool operator==(const Part& other) const
    {
        return std::string_view(Name) == other.Name && std::string_view(Id) == other.Id &&
               DeviceSignature == other.DeviceSignature && FlashSize == other.FlashSize &&
               PageSize == other.PageSize && BootStart == other.BootStart && EepromSize == other.EepromSize &&
               PageEraseMicros == other.PageEraseMicros && PageWriteMicros == other.PageWriteMicros &&
               EepromByteMicros == other.EepromByteMicros;
    }
};

// part as a loader whose own section begins at bootStart leaves it to the host:
// optiboot's 512 bytes at 0x7E00 on an ATmega328P, the Mega loader's 8 KB at 0x3E000.
// Never beyond the flash.
constexpr Part WithBootStart(Part part, int bootStart)
{
    part.BootStart = bootStart < 0 ? 0 : bootStart > part.FlashSize ? part.FlashSize : bootStart;
    return part;
}

} // namespace tavlik
