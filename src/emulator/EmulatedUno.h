#pragma once
// An Arduino Uno (or Nano) as it ships: an ATmega328P at 16 MHz with optiboot 4.4 in the
// top 512 bytes, answering the STK500 version 1 subset that optiboot speaks, at its
// 115200 (really 117,647) baud. It behaves as the loader's source says: it runs only
// after an external reset (DTR or RTS made active, or Reset), starts listening once it
// has flashed its LED, leaves for the application when nothing comes for a second,
// after 'Q', or on a request that does not end in CRC_EOP; it programs flash only (an
// EEPROM request programs flash), answers 0 to every universal command, and cannot
// write its own section. Replies are paced at the line rate after the chip's times.

#include "emulator/BoardMemory.h"
#include "emulator/LoaderUart.h"
#include "line/LinkPeer.h"
#include "parts/PartTable.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tavlik::emulator {

constexpr std::size_t kUnoFlashSize = std::size_t(kATmega328P.FlashSize);
constexpr std::size_t kUnoPageSize = std::size_t(kATmega328P.PageSize);
constexpr std::size_t kUnoLoaderStart = 0x7E00;
constexpr std::size_t kUnoEepromSize = std::size_t(kATmega328P.EepromSize);
constexpr int kUnoLoaderBaud = 117'647;

// From the external reset to the receiver's start, and the LED's six flashes after it.
constexpr std::int64_t kUnoStartupMicros = 65'000;
constexpr std::int64_t kUnoLedFlashMicros = 6 * 62'464;
constexpr std::int64_t kUnoWatchdogMicros = 1'000'000;
constexpr std::int64_t kUnoPageEraseMicros = kATmega328P.PageEraseMicros;
constexpr std::int64_t kUnoPageWriteMicros = kATmega328P.PageWriteMicros;

BoardMemory UnoAsShipped();

class EmulatedUno final : public LinkPeer {
public:
    explicit EmulatedUno(BoardMemory memory = UnoAsShipped());

    BoardMemory& Memory() { return memory_; }
    // The reset button (and the auto-reset circuit behind DTR and RTS).
    void Reset(std::int64_t atMicros);
    // Whether the loader runs (rather than the application) at a time after every byte
    // so far.
    bool InLoader(std::int64_t atMicros) const;
    // Every byte the loader took, in order.
    const std::vector<std::uint8_t>& Taken() const { return taken_; }

    void Configure(int baudRate, int parity, int stopBits) override;
    void Receive(std::uint8_t byte, std::int64_t atMicros) override;
    bool Peek(std::uint8_t& byte, std::int64_t& arrivalMicros) override;
    void Pop() override;
    void ModemLinesChanged(unsigned activeLines, std::int64_t atMicros) override;

private:
    // The request so far is complete: carry it out, taken at atMicros.
    void Complete(std::int64_t atMicros);
    std::size_t RequestLength() const;
    void Reply(std::vector<std::uint8_t> bytes, std::int64_t readyMicros);

    BoardMemory memory_;
    LoaderUart uart_;
    unsigned activeLines_ = 0;
    bool running_ = false;           // the loader runs until watchdogAt_
    bool hung_ = false;              // a bad request: only the watchdog is left
    std::int64_t watchdogPeriod_ = kUnoWatchdogMicros;
    std::int64_t receiverOnAt_ = 0; // bytes before this are lost
    std::int64_t readyAt_ = 0;      // the loader next reads the receiver
    std::int64_t watchdogAt_ = 0;   // the watchdog fires unless a byte comes first

    std::vector<std::uint8_t> request_;
    std::int64_t eraseStartedAt_ = -1;
    std::uint16_t address_ = 0; // byte address, from STK_LOAD_ADDRESS
    std::array<std::uint8_t, 256> buffer_{};
    std::vector<std::uint8_t> taken_;
};

} // namespace tavlik::emulator
