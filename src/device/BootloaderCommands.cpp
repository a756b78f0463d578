/*
 * Carries out one-letter loader commands on a DeviceMemory and builds the reply, each byte tagged
 * with its role. The caller learns from RequestLength how many parameter bytes follow a letter and
 * then gives Execute exactly those, which it indexes unchecked. Flash is written in two steps: 'W'
 * fills PageBuffer and 'P' copies it to a page. Processing time is only reported in the reply, and
 * the caller has to apply it.
 */
#include "device/BootloaderCommands.h"

#include <algorithm>

namespace tavlik::sim {
namespace {

constexpr std::uint8_t kSuccess = '+';
constexpr std::uint8_t kRefused = '-';

void AddEnd(Reply& reply, std::uint8_t letter, std::uint8_t status)
{
    reply.Bytes.push_back({letter, ReplyRole::Code});
    reply.Bytes.push_back({status, ReplyRole::Status});
    reply.Succeeded = status == kSuccess;
}

void AddBlock(Reply& reply, std::span<const std::uint8_t> data)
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

// subspan checks nothing: Flash must hold at least (page + 1) * kDevicePageSize bytes.
std::span<std::uint8_t> FlashPage(DeviceMemory& memory, std::uint8_t page)
{
    return std::span(memory.Flash).subspan(std::size_t(page) * kDevicePageSize, kDevicePageSize);
}

// Block numbers wrap: kEepromBlockCount itself means block 0 again.
std::span<std::uint8_t> EepromBlock(DeviceMemory& memory, std::uint8_t block)
{
    return std::span(memory.Eeprom)
        .subspan(std::size_t(block % kEepromBlockCount) * kEepromBlockSize, kEepromBlockSize);
}

// Copies data into target; true when that changed something.
bool Store(std::span<const std::uint8_t> data, std::span<std::uint8_t> target)
{
    // target must be at least as long as data. Equal contents count as no change, though the
    // command still succeeds.
    if (std::equal(data.begin(), data.end(), target.begin()))
        return false;
    std::copy(data.begin(), data.end(), target.begin());
    return true;
}

} // namespace

// Gives the byte that brings the sum to a multiple of 256: 0x10 and 0xF5 add up to 0x105, so the
// result is 0xFB. A sum whose low byte is 0 gives 0x100, which the cast turns into 0.
std::uint8_t BlockChecksum(std::span<const std::uint8_t> data)
{
    unsigned sum = 0;
    for (std::uint8_t b : data)
        sum += b;
    return std::uint8_t(0x100 - (sum & 0xFF));
}

// Counts the bytes after the letter, checksum included; -1 marks a letter that is no command. It
// must agree with what Execute reads for the same letter.
int RequestLength(std::uint8_t letter)
{
    switch (letter) {
    case 'V': case 'v': case 'R': case 'B': case 'S':
        return 0;
    case 'P': case 'M': case 'C': case 'O': case 'L':
        return 1;
    case 'W':
        return kDevicePageSize + 1;
    case 'E':
        return 1 + kEepromBlockSize + 1;
    default:
        return -1;
    }
}

Reply Execute(std::uint8_t letter, std::span<const std::uint8_t> parameters, DeviceMemory& memory)
{
    Reply reply;
    switch (letter) {
    case 'V':
    case 'v': {
        // Version bytes travel bare: no checksum, no end of command.
        const std::size_t first = letter == 'V' ? 0 : 2;
        // 'V' sends Version[0] and [1], 'v' sends [2] and [3].
        reply.Bytes.push_back({memory.Version[first], ReplyRole::Data});
        reply.Bytes.push_back({memory.Version[first + 1], ReplyRole::Data});
        break;
    }
    case 'W':
        if (ChecksumOk(parameters)) {
            std::copy_n(parameters.begin(), kDevicePageSize, memory.PageBuffer.begin());
            AddEnd(reply, 'W', kSuccess);
        } else {
            // A refused block leaves the earlier PageBuffer as it was.
            AddEnd(reply, 'W', kRefused);
        }
        break;
    case 'R':
        AddBlock(reply, memory.PageBuffer);
        AddEnd(reply, 'R', kSuccess);
        break;
    case 'P': {
        const std::uint8_t page = parameters[0];
        // Tested before the store, so the pages from kFirstBootPage up are never written.
        if (page >= kFirstBootPage) {
            AddEnd(reply, 'P', kRefused);
            break;
        }
        reply.MemoryChanged = Store(memory.PageBuffer, FlashPage(memory, page));
        reply.ProcessingMicros = kFlashPageProgramMicros;
        AddEnd(reply, 'P', kSuccess);
        break;
    }
    case 'M':
        AddBlock(reply, FlashPage(memory, parameters[0]));
        AddEnd(reply, 'M', kSuccess);
        break;
    case 'C': {
        const auto page = FlashPage(memory, parameters[0]);
        if (std::equal(page.begin(), page.end(), memory.PageBuffer.begin())) {
            AddEnd(reply, 'C', kSuccess);
        } else {
            // A difference is answered with this single byte, in place of the letter and status.
            reply.Bytes.push_back({'E', ReplyRole::Code});
            reply.Succeeded = false;
        }
        break;
    }
    case 'E':
        // The checksum covers the data but not the block number in front of it.
        if (ChecksumOk(parameters.subspan(1))) {
            reply.MemoryChanged =
                Store(parameters.subspan(1, kEepromBlockSize), EepromBlock(memory, parameters[0]));
            reply.ProcessingMicros = kEepromBlockSize * kEepromByteMicros;
            AddEnd(reply, 'E', kSuccess);
        } else {
            AddEnd(reply, 'E', kRefused);
        }
        break;
    case 'O':
        AddBlock(reply, EepromBlock(memory, parameters[0]));
        AddEnd(reply, 'O', kSuccess);
        break;
    case 'B':
        AddBlock(reply, memory.FuseBytes);
        AddEnd(reply, 'B', kSuccess);
        break;
    case 'L': {
        // Lock bits can only be programmed (cleared), never erased by the bootloader.
        const std::uint8_t lock = memory.FuseBytes[1] & parameters[0];
        // With 0xFC stored, a parameter of 0x3F leaves 0x3C, while 0xFF changes nothing.
        reply.MemoryChanged = lock != memory.FuseBytes[1];
        memory.FuseBytes[1] = lock;
        AddEnd(reply, 'L', kSuccess);
        break;
    }
    case 'S':
        reply.Started = true;
        AddEnd(reply, 'S', kSuccess);
        break;
    // An unknown letter adds no bytes and leaves the memory alone.
    default:
        break;
    }
    return reply;
}

} // namespace tavlik::sim
