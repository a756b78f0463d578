/*
 * Executes single-letter commands against a DeviceMemory and collects the answer bytes, each with
 * its role. A request is sized with RequestLength, and Execute then reads that many parameter
 * bytes without checking their number. Writing flash takes two commands that share PageBuffer and
 * BufferArmed: a buffer write with a good checksum arms the buffer, and the next page write uses
 * that up. The time a write takes is only noted in ProcessingMicros, not spent here.
 */
#include "emulator/BootloaderCommands.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tavlik::emulator {
namespace {

// Closes a reply with the letter echoed and the status; Succeeded follows from the status, so the
// two cannot disagree.
void AddEnd(ClassicResult& reply, std::uint8_t letter, std::uint8_t status)
{
    reply.Bytes.push_back({letter, ReplyRole::Code});
    reply.Bytes.push_back({status, ReplyRole::Status});
    reply.Succeeded = status == CLASSIC_ACCEPTED;
}

// The checksum covers the data alone, not the letter and status that follow it.
void AddBlock(ClassicResult& reply, std::span<const std::uint8_t> data)
{
    for (std::uint8_t b : data)
        reply.Bytes.push_back({b, ReplyRole::Data});
    reply.Bytes.push_back({BlockChecksum(data), ReplyRole::Checksum});
}

// A block with its checksum byte is whole when everything adds up to zero.
bool ChecksumOk(std::span<const std::uint8_t> dataAndChecksum)
{
    return BlockChecksum(dataAndChecksum) == 0;
}

// No bounds are checked here: Flash must reach the end of the page asked for.
std::span<std::uint8_t> FlashPage(DeviceMemory& memory, std::uint8_t page)
{
    return std::span(memory.Flash).subspan(std::size_t(page) * kDevicePageSize, kDevicePageSize);
}

// A block below kEepromBlockCount: past the 2 KB the device refuses, as it does not wrap.
std::span<std::uint8_t> EepromBlock(DeviceMemory& memory, std::uint8_t block)
{
    return std::span(memory.Eeprom).subspan(std::size_t(block) * kEepromBlockSize, kEepromBlockSize);
}


// Copies data into target; true when that changed something.
bool Store(std::span<const std::uint8_t> data, std::span<std::uint8_t> target)
{
    // Writing what is already there reports no change, but the command is still accepted. target
    // must be at least as long as data.
    if (std::equal(data.begin(), data.end(), target.begin()))
        return false;
    std::copy(data.begin(), data.end(), target.begin());
    return true;
}

} // namespace

// The result makes the whole block add up to zero in its low byte: 0x01 and 0x02 give 0xFD. An
// empty block gives 0.
std::uint8_t BlockChecksum(std::span<const std::uint8_t> data)
{
    unsigned sum = 0;
    for (std::uint8_t b : data)
        sum += b;
    return std::uint8_t(0x100 - (sum & 0xFF));
}

// The length leaves out the letter itself and is -1 for an unknown one. A new command needs its
// case here as well as in Execute.
int RequestLength(std::uint8_t letter)
{
    switch (letter) {
    case CLASSIC_BOOT_VERSION:
    case CLASSIC_PROGRAM_VERSION:
    case CLASSIC_READ_BUFFER:
    case CLASSIC_READ_FUSES:
    case CLASSIC_START:
        return 0;
    case CLASSIC_PAGE_WRITE:
    case CLASSIC_READ_PAGE:
    case CLASSIC_COMPARE:
    case CLASSIC_READ_EEPROM:
    case CLASSIC_WRITE_LOCK:
        return 1;
    case CLASSIC_WRITE_BUFFER:
        return kDevicePageSize + 1;
    case CLASSIC_WRITE_EEPROM:
        // One byte for the block number, then the data, then its checksum.
        return 1 + kEepromBlockSize + 1;
    default:
        return -1;
    }
}

ClassicResult Execute(std::uint8_t letter, std::span<const std::uint8_t> parameters, DeviceMemory& memory)
{
    ClassicResult reply;
    switch (letter) {
    case CLASSIC_BOOT_VERSION:
    case CLASSIC_PROGRAM_VERSION: {
        // Version bytes travel bare: no checksum, no end of command.
        const std::size_t first = letter == CLASSIC_BOOT_VERSION ? 0 : 2;
        // The boot version is Version[0] and [1], the program version [2] and [3].
        reply.Bytes.push_back({memory.Version[first], ReplyRole::Data});
        reply.Bytes.push_back({memory.Version[first + 1], ReplyRole::Data});
        break;
    }
    case CLASSIC_WRITE_BUFFER:
        // A bad checksum also disarms a buffer that an earlier write had armed, though the old
        // bytes stay in PageBuffer.
        memory.BufferArmed = ChecksumOk(parameters);
        if (memory.BufferArmed) {
            std::copy_n(parameters.begin(), kDevicePageSize, memory.PageBuffer.begin());
            AddEnd(reply, CLASSIC_WRITE_BUFFER, CLASSIC_ACCEPTED);
        } else {
            AddEnd(reply, CLASSIC_WRITE_BUFFER, CLASSIC_REFUSED);
        }
        break;
    case CLASSIC_READ_BUFFER:
        AddBlock(reply, memory.PageBuffer);
        AddEnd(reply, CLASSIC_READ_BUFFER, CLASSIC_ACCEPTED);
        break;
    case CLASSIC_PAGE_WRITE: {
        const std::uint8_t page = parameters[0];
        // The arming is taken before the page is judged, so even a refused page write uses it up
        // and each attempt needs a buffer write of its own.
        const bool armed = std::exchange(memory.BufferArmed, false);
        if (!armed || page >= kFirstBootPage) {
            AddEnd(reply, CLASSIC_PAGE_WRITE, CLASSIC_REFUSED);
            break;
        }
        reply.MemoryChanged = Store(memory.PageBuffer, FlashPage(memory, page));
        // Set even when the page already held these bytes, so an unchanged page takes as long as a
        // changed one.
        reply.ProcessingMicros = kFlashPageProgramMicros;
        AddEnd(reply, CLASSIC_PAGE_WRITE, CLASSIC_ACCEPTED);
        break;
    }
    case CLASSIC_READ_PAGE:
        AddBlock(reply, FlashPage(memory, parameters[0]));
        AddEnd(reply, CLASSIC_READ_PAGE, CLASSIC_ACCEPTED);
        break;
    case CLASSIC_COMPARE: {
        // Comparing leaves BufferArmed alone, so it may come between the buffer write and the page
        // write.
        const auto page = FlashPage(memory, parameters[0]);
        if (std::equal(page.begin(), page.end(), memory.PageBuffer.begin())) {
            AddEnd(reply, CLASSIC_COMPARE, CLASSIC_ACCEPTED);
        } else {
            // This one byte is the whole answer to a difference; no status follows.
            reply.Bytes.push_back({CLASSIC_COMPARE_DIFFERS, ReplyRole::Code});
            reply.Succeeded = false;
        }
        break;
    }
    case CLASSIC_WRITE_EEPROM:
        // Both tests come before the store, so a refusal changes nothing. EepromBlock relies on
        // the second one, as it does not wrap the number.
        if (ChecksumOk(parameters.subspan(1)) && parameters[0] < kEepromBlockCount) {
            reply.MemoryChanged =
                Store(parameters.subspan(1, kEepromBlockSize), EepromBlock(memory, parameters[0]));
            reply.ProcessingMicros = kEepromBlockSize * kEepromByteMicros;
            AddEnd(reply, CLASSIC_WRITE_EEPROM, CLASSIC_ACCEPTED);
        } else {
            AddEnd(reply, CLASSIC_WRITE_EEPROM, CLASSIC_REFUSED);
        }
        break;
    case CLASSIC_READ_EEPROM:
        if (parameters[0] < kEepromBlockCount) {
            AddBlock(reply, EepromBlock(memory, parameters[0]));
            AddEnd(reply, CLASSIC_READ_EEPROM, CLASSIC_ACCEPTED);
        } else {
            // Still a whole reply, of erased bytes.
            std::array<std::uint8_t, kEepromBlockSize> erased;
            // The refused reply is as long as an accepted one, so a reader that counts bytes stays
            // in step; the status tells them apart.
            erased.fill(0xFF);
            AddBlock(reply, erased);
            AddEnd(reply, CLASSIC_READ_EEPROM, CLASSIC_REFUSED);
        }
        break;
    case CLASSIC_READ_FUSES:
        AddBlock(reply, memory.FuseBytes);
        AddEnd(reply, CLASSIC_READ_FUSES, CLASSIC_ACCEPTED);
        break;
    case CLASSIC_WRITE_LOCK: {
        // Lock bits can only be programmed (cleared), never erased by the bootloader.
        const std::uint8_t lock = memory.FuseBytes[1] & parameters[0];
        // A stored 0xFC and a parameter of 0xCF leave 0xCC; sending 0xCF again then changes
        // nothing.
        reply.MemoryChanged = lock != memory.FuseBytes[1];
        memory.FuseBytes[1] = lock;
        AddEnd(reply, CLASSIC_WRITE_LOCK, CLASSIC_ACCEPTED);
        break;
    }
    case CLASSIC_START:
        // An erased first word: no application to start.
        reply.Started = memory.Flash[0] != 0xFF || memory.Flash[1] != 0xFF;
        // Started and the status agree: a first word of 0xFF 0xFF is refused, while 0x0C 0xFF
        // starts, one byte that is not erased being enough.
        AddEnd(reply, CLASSIC_START, reply.Started ? CLASSIC_ACCEPTED : CLASSIC_REFUSED);
        break;
    // An unknown letter gets a reply without bytes, and the memory stays as it was.
    default:
        break;
    }
    return reply;
}

} // namespace tavlik::emulator
