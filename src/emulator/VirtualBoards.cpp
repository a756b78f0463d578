/*
 * Picks the emulated board by the loader's exact, case-sensitive name; any unrecognised name, even
 * an empty one, gets VirtualDevice::OurLoader() instead of an error.
 */
#include "emulator/VirtualBoards.h"

#include "emulator/EmulatedMega.h"
#include "emulator/EmulatedUno.h"
#include "emulator/VirtualDevice.h"

namespace tavlik::emulator {

std::unique_ptr<LinkPeer> MakeVirtualBoard(std::string_view loaderName)
{
    if (loaderName == "arduino")
        return std::make_unique<EmulatedUno>();
    if (loaderName == "wiring")
        return std::make_unique<EmulatedMega>();
    return VirtualDevice::OurLoader();
}

} // namespace tavlik::emulator
