#pragma once
// An Arduino Mega 2560 as it ships: an ATmega2560 at 16 MHz with its stock STK500
// version 2 loader in the top 8 KB, at its 115200 (really 117,647) baud. It behaves as
// the loader's source says: after an external reset it waits about 0.83 s for a first
// byte, else starts the application (an erased one runs through to the loader, which
// waits again); messages carry a sequence number, which the answer echoes, and an XOR
// checksum, and a message whose checksum is wrong gets no answer; each flash write
// erases the next page of its own count from 0 (not the page written) until 0x3C000,
// as the stock loader does, and a chip erase only starts that count again and answers
// STATUS_CMD_FAILED; an EEPROM read starts at twice the address loaded; fuses and the
// lock byte can be read and the lock's boot bits programmed. Inside a session the
// loader leaves for a programmed application after a long quiet spell.

#include "emulator/BoardMemory.h"
#include "emulator/LoaderUart.h"
#include "line/LinkPeer.h"
#include "parts/PartTable.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tavlik::emulator {

constexpr std::size_t kMegaFlashSize = std::size_t(kATmega2560.FlashSize);
constexpr std::size_t kMegaPageSize = std::size_t(kATmega2560.PageSize);
constexpr std::size_t kMegaLoaderStart = 0x3E000;
constexpr std::size_t kMegaEraseEnd = 0x3C000; // the stock loader erases no page from here on
constexpr std::size_t kMegaEepromSize = std::size_t(kATmega2560.EepromSize);
constexpr int kMegaLoaderBaud = 117'647;

constexpr std::int64_t kMegaStartupMicros = 65'000;
constexpr std::int64_t kMegaFirstByteWaitMicros = 830'000;
constexpr std::int64_t kMegaSessionQuietMicros = 5'000'000;
constexpr std::int64_t kMegaPageEraseMicros = kATmega2560.PageEraseMicros;
constexpr std::int64_t kMegaPageWriteMicros = kATmega2560.PageWriteMicros;
constexpr std::int64_t kMegaEepromByteMicros = kATmega2560.EepromByteMicros;
// A jump to an erased application runs through the flash to the loader.
constexpr std::int64_t kMegaRunThroughMicros = 8'200;

BoardMemory MegaAsShipped();

class EmulatedMega final : public LinkPeer {
public:
    explicit EmulatedMega(BoardMemory memory = MegaAsShipped());

    BoardMemory& Memory() { return memory_; }
    void Reset(std::int64_t atMicros);
    // Whether the loader runs at a time after every byte so far.
    bool InLoader(std::int64_t atMicros);

    void Configure(int baudRate, int parity, int stopBits) override;
    void Receive(std::uint8_t byte, std::int64_t atMicros) override;
    bool Peek(std::uint8_t& byte, std::int64_t& arrivalMicros) override;
    void Pop() override;
    void ModemLinesChanged(unsigned activeLines, std::int64_t atMicros) override;

private:
    enum class Parse { Start, Sequence, SizeHigh, SizeLow, Token, Body, Checksum };

    // Runs the loader's own timed steps (its first-byte wait, the quiet spell inside a
    // session) up to atMicros.
    void CatchUp(std::int64_t atMicros);
    void StartApplication(std::int64_t atMicros);
    void StartLoader(std::int64_t atMicros);
    void Parsed(std::uint8_t byte, std::int64_t atMicros);
    // Carries out the message in body_; the answer's body, and how long it took.
    std::vector<std::uint8_t> Execute(std::int64_t& busyMicros);
    bool ApplicationProgrammed() const;

    BoardMemory memory_;
    LoaderUart uart_;
    unsigned activeLines_ = 0;
    bool running_ = false;          // the loader, rather than the application
    bool inSession_ = false;        // a first byte has come since the loader started
    bool leaving_ = false;          // answered a leave: the application starts at leaveAt_
    std::int64_t leaveAt_ = 0;
    std::int64_t receiverOnAt_ = 0;
    std::int64_t readyAt_ = 0;
    std::int64_t lastTakenAt_ = 0;

    Parse parse_ = Parse::Start;
    std::uint8_t sequence_ = 0;
    std::uint8_t checksum_ = 0;
    std::size_t size_ = 0;
    std::vector<std::uint8_t> body_;

    std::uint32_t address_ = 0;      // byte address
    std::uint32_t eraseAddress_ = 0; // the page the next flash write erases
    std::array<std::uint8_t, kMegaPageSize> pageBuffer_;
};

} // namespace tavlik::emulator
