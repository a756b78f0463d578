#pragma once
// Puts the rig's own handler in front of the one a simavr module registered for an I/O
// register. simavr allows one read handler per register and refuses a second, so the
// rig takes the slot over and calls the module's handler itself.

#include <cstdint>

extern "C" {
#include <sim_avr.h>
}

namespace tavlik::avrsim {

struct ReadHandler {
    avr_io_read_t Call = nullptr;
    void* Param = nullptr;
    // What the register reads as without the rig: the module's answer, or the plain byte.
    std::uint8_t operator()(avr_t* avr, avr_io_addr_t address) const
    {
        return Call ? Call(avr, address, Param) : avr->data[address];
    }
};

struct WriteHandler {
    avr_io_write_t Call = nullptr;
    void* Param = nullptr;
    void operator()(avr_t* avr, avr_io_addr_t address, std::uint8_t value) const
    {
        if (Call)
            Call(avr, address, value, Param);
        else
            avr->data[address] = value;
    }
};

inline ReadHandler ReplaceRead(avr_t* avr, avr_io_addr_t address, avr_io_read_t call, void* param)
{
    auto& slot = avr->io[AVR_DATA_TO_IO(address)].r;
    const ReadHandler previous{slot.c, slot.param};
    slot.c = call;
    slot.param = param;
    return previous;
}

inline WriteHandler ReplaceWrite(avr_t* avr, avr_io_addr_t address, avr_io_write_t call, void* param)
{
    auto& slot = avr->io[AVR_DATA_TO_IO(address)].w;
    const WriteHandler previous{slot.c, slot.param};
    slot.c = call;
    slot.param = param;
    return previous;
}

} // namespace tavlik::avrsim
