#include "bench/LinkFloor.h"

#include "line/CharacterTime.h"
#include "line/SerialDevice.h"
#include "emulator/BootloaderCommands.h"
#include "emulator/Link2Commands.h"
#include "protocol/Link2Frame.h"

#include <algorithm>

namespace tavlik::bench {
namespace {

constexpr double kStandardDrainSeconds = 0.3; // until a 300 ms read has timed out
constexpr int kQuietCharacters = 20;          // fast timing: 20 character times of quiet
constexpr double kMinimumQuietSeconds = 0.002;

// 'W', 256 data bytes, checksum, then 'P' and the page; 'W' '+' and 'P' '+' back.
constexpr int kWriteHostCharacters = 1 + kPageSize + 1 + 2;
constexpr int kWriteReplyCharacters = 4;
// 'M' and the page; 256 data bytes, checksum, 'M', '+' back.
constexpr int kReadHostCharacters = 2;
constexpr int kReadReplyCharacters = kPageSize + 1 + 2;

// Link 2's frames: the probe and its identity; a checksum request for at most 64 pages
// and its reply; a page write and its reply.
constexpr int kLink2FrameCharacters = int(link2::kHeaderSize + link2::kCrcSize);
constexpr int kProbeCharacters = kLink2FrameCharacters + 1;
constexpr int kIdentityCharacters = kLink2FrameCharacters + 2 + int(link2::kIdentityFullSize);
constexpr int kChecksumPagesPerRequest = 64;
constexpr int kChecksumRequestCharacters = kLink2FrameCharacters + 1 + 4;
constexpr int kPageWriteCharacters = kLink2FrameCharacters + 1 + 2 + kPageSize;
constexpr int kPageWriteReplyCharacters = kLink2FrameCharacters + 2 + 2;

} // namespace

LinkFloor FloorOf(FlashJob job, int pages, LinkTiming timing, int baudRate)
{
    // count characters at 8E2, 12 bits each, in seconds.
    const auto wire = [baudRate](int count) {
        return double(TransferMicros(count, {baudRate, SerialConfig::EvenParity, SerialConfig::TwoStopBits})) / 1e6;
    };
    const double drain = timing == LinkTiming::Standard ? kStandardDrainSeconds
                                                        : std::max(kMinimumQuietSeconds, wire(kQuietCharacters));
    // One drain starts the job. With standard timing PageWrite drains twice (its own
    // and its buffer load's) and ReadPage once; fast timing waits for none of them,
    // since each follows a command that ended with '+'.
    const int drainsPerPage = timing == LinkTiming::Fast ? 0 : job == FlashJob::Write ? 2 : 1;

    LinkFloor floor;
    floor.DrainSeconds = drain * (1 + drainsPerPage * pages);
    if (job == FlashJob::Write) {
        floor.HostBytesSeconds = pages * wire(kWriteHostCharacters);
        floor.ReplySeconds = pages * wire(kWriteReplyCharacters);
        // The buffer load is handled, then the page programmed.
        floor.DeviceSeconds = pages * double(emulator::kCommandMicros + emulator::kFlashPageProgramMicros) / 1e6;
    } else {
        floor.HostBytesSeconds = pages * wire(kReadHostCharacters);
        floor.ReplySeconds = pages * wire(kReadReplyCharacters);
        floor.DeviceSeconds = pages * double(emulator::kCommandMicros) / 1e6;
    }
    return floor;
}

Link2PageTimes EmulatedLink2PageTimes()
{
    return {double(emulator::kPageWriteMicros) / 1e6, double(emulator::kPageCrcMicros) / 1e6};
}

LinkFloor Link2FloorOf(FlashJob job, int pages, int pagesSent, int baudRate, bool plain, const Link2PageTimes& device)
{
    const LineFrame frame = plain ? LineFrame{baudRate, SerialConfig::NoParity, SerialConfig::OneStopBit}
                                  : LineFrame{baudRate, SerialConfig::EvenParity, SerialConfig::TwoStopBits};
    const auto wire = [&](int count) { return double(TransferMicros(count, frame)) / 1e6; };
    // The probe and the job's first wait go at the board's rate, in 8E2.
    const auto classicWire = [baudRate](int count) {
        return double(TransferMicros(count, {baudRate, SerialConfig::EvenParity, SerialConfig::TwoStopBits})) / 1e6;
    };
    LinkFloor floor;
    floor.DrainSeconds = std::max(kMinimumQuietSeconds, classicWire(kQuietCharacters));
    floor.HostBytesSeconds = classicWire(kProbeCharacters);
    floor.ReplySeconds = classicWire(kIdentityCharacters);
    for (int first = 0; first < pages; first += kChecksumPagesPerRequest) {
        const int count = std::min(kChecksumPagesPerRequest, pages - first);
        floor.HostBytesSeconds += wire(kChecksumRequestCharacters);
        floor.ReplySeconds += wire(kLink2FrameCharacters + 2 + 4 * count);
        floor.DeviceSeconds += count * device.ChecksumSeconds;
    }
    if (job == FlashJob::Write && pagesSent > 0) {
        // The first page crosses the line alone; then each page's bytes or the one
        // before it being programmed, whichever takes longer; the last one programmed
        // and answered.
        const double page = wire(kPageWriteCharacters);
        const double stream = page + (pagesSent - 1) * std::max(page, device.ProgramSeconds) + device.ProgramSeconds;
        floor.HostBytesSeconds += pagesSent * page;
        floor.ReplySeconds += wire(kPageWriteReplyCharacters);
        floor.DeviceSeconds += stream - pagesSent * page;
    }
    return floor;
}

} // namespace tavlik::bench
