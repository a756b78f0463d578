/*
 * Picks the emulated board by exact loader name; any name but the two listed, even an empty one,
 * gets VirtualDevice's own loader.
 */
#include "device/VirtualBoards.h"

#include "device/EmulatedMega.h"
#include "device/EmulatedUno.h"
#include "device/VirtualDevice.h"

namespace tavlik::sim {

std::unique_ptr<LinkPeer> MakeVirtualBoard(std::string_view loaderName)
{
    if (loaderName == "arduino")
        return std::make_unique<EmulatedUno>();
    if (loaderName == "wiring")
        return std::make_unique<EmulatedMega>();
    return VirtualDevice::OurLoader();
}

} // namespace tavlik::sim
