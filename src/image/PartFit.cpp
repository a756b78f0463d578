/*
 * Compares a file's highest data address with the end of the part's memory; an empty string means
 * that it fits.
 */
#include "image/PartFit.h"

#include "parts/PartTable.h"

#include <cstdio>

namespace tavlik {
namespace {

std::string TooLarge(const char* what, const Part& part, std::int64_t maxAddress, const char* area, int end)
{
    char text[200];
    // end is the first address outside the area, so 1024 is shown as 0-1023 (0-3ff h).
    std::snprintf(text, sizeof text, "%s too large for the %s: data up to %lld (%llx h), %s 0-%d (0-%x h)", what,
                  part.Name, static_cast<long long>(maxAddress), static_cast<unsigned long long>(maxAddress), area,
                  end - 1, unsigned(end - 1));
    return text;
}

} // namespace

std::string ProgramFitProblem(int numBytes, std::int64_t maxAddress, const Part& part)
{
    if (numBytes == 0 || maxAddress < part.BootStart)
        return {};
    // Beyond the flash even the classic part is refused, and the text still gives the application
    // area as the limit.
    if (part == kClassicPart && maxAddress < part.FlashSize)
        return {};
    return TooLarge("Program", part, maxAddress, "application area", part.BootStart);
}

std::string EepromFitProblem(int numBytes, std::int64_t maxAddress, const Part& part)
{
    // Without data bytes maxAddress says nothing, so the count is tested first.
    if (numBytes == 0 || maxAddress < part.EepromSize)
        return {};
    return TooLarge("EEPROM file", part, maxAddress, "EEPROM", part.EepromSize);
}

} // namespace tavlik
