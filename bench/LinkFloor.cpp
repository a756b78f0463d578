#include "bench/LinkFloor.h"

#include "line/CharacterTime.h"
#include "line/SerialDevice.h"
#include "emulator/BootloaderCommands.h"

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

} // namespace tavlik::bench
