#pragma once
// The far end of an in-memory serial line, usually the emulated bootloader.
// Times are microseconds on the clock the line runs on.

#include <cstdint>

namespace tavlik {

class LinkPeer {
public:
    virtual ~LinkPeer() = default;

    // The line's settings changed; a peer may pace its replies by them.
    virtual void Configure(int baudRate, int parity, int stopBits) = 0;
    // A byte from the host has been received completely at atMicros.
    virtual void Receive(std::uint8_t byte, std::int64_t atMicros) = 0;
    // The next byte towards the host and the time it is completely received there.
    // False when nothing is scheduled. Calls with the same state give the same answer.
    virtual bool Peek(std::uint8_t& byte, std::int64_t& arrivalMicros) = 0;
    // Takes the byte that Peek showed.
    virtual void Pop() = 0;
    // The host's DTR and RTS changed at atMicros; activeLines holds the ModemLine bits
    // active now. A board that resets on them (the Arduino boards) listens here.
    virtual void ModemLinesChanged(unsigned activeLines, std::int64_t atMicros) {}
};

} // namespace tavlik
