#pragma once
// An application on the virtual device, for tests that start one: the loader starts
// only an application whose first word is not erased. Here it is "rjmp ." (0xCFFF).

#include "emulator/DeviceMemory.h"

namespace tavlik::test {

inline void PutIdleApplication(emulator::DeviceMemory& memory)
{
    memory.Flash[0] = 0xFF;
    memory.Flash[1] = 0xCF;
}

inline emulator::DeviceMemory WithIdleApplication(emulator::DeviceMemory memory = emulator::DeviceMemory())
{
    PutIdleApplication(memory);
    return memory;
}

} // namespace tavlik::test
