#pragma once
// USART0's far end: a pseudo-terminal whose slave the host opens. The rig moves the
// bytes itself, on the core's thread, between instructions: what the host wrote goes to
// the rig's line input as soon as it is there, what the core sent goes out at once.
// (simavr's uart_pty part moves input only while the USART has room, and can leave
// bytes it has read sitting until the core sends something.)

#include "TerminalFrame.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace tavlik::avrsim {

class PseudoTerminalLine {
public:
    PseudoTerminalLine() = default;
    ~PseudoTerminalLine();
    PseudoTerminalLine(const PseudoTerminalLine&) = delete;
    PseudoTerminalLine& operator=(const PseudoTerminalLine&) = delete;

    // holdSlave keeps the slave open in the rig as well, so that the line never hangs up
    // between two hosts; otherwise HostOpened can see a host open it.
    bool Open(bool holdSlave, std::string& error);
    const std::string& SlavePath() const { return slavePath_; }

    // Hands every byte the host has written since the last call to take.
    void Receive(const std::function<void(std::uint8_t)>& take);
    // Queues a byte the core sent; Transmit writes what the terminal takes.
    void Send(std::uint8_t byte);
    void Transmit();
    // True once when a host has opened the slave since the last call found none; what
    // the core sent meanwhile, to nobody, is gone then. Never true with a held slave.
    bool HostOpened();
    // The rate and stop bits the host has set on its end, as last read; Refresh reads them.
    const HostFrame& Frame() const { return frame_; }
    void RefreshFrame() { ReadHostFrame(master_, frame_); }

private:
    int master_ = -1;
    int slave_ = -1; // when held: the master then reads nothing instead of failing
    bool hostPresent_ = false;
    std::string slavePath_;
    std::deque<std::uint8_t> output_;
    HostFrame frame_;
};

} // namespace tavlik::avrsim
