#pragma once
// The virtual device: an emulation of the bootloader of a part with 64 KB of flash in
// 256-byte pages (pages 248 to 255 are the boot section and refuse writes), 2 KB of
// EEPROM, a page buffer, fuse and lock bytes and version bytes, answering on the far
// end of a line. Replies are paced at the line rate after realistic programming times.

#include "line/CharacterTime.h"
#include "line/LinkPeer.h"
#include "emulator/DeviceFaults.h"
#include "emulator/DeviceMemory.h"
#include "emulator/Link2Session.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavlik::emulator {

// A request whose bytes stop for longer than this is abandoned; the next byte starts
// a new command.
constexpr std::int64_t kRequestGapMicros = 500'000;

class VirtualDevice final : public LinkPeer {
public:
    // With pacing off, every reply byte arrives as soon as the device has processed the
    // request, as on an infinitely fast line.
    explicit VirtualDevice(DeviceMemory memory = DeviceMemory(), bool paceReplies = true);
    // The device behind the port name "virtual": our loader, with Link 2 beside the letters.
    static std::unique_ptr<VirtualDevice> OurLoader();

    DeviceMemory& Memory() { return memory_; }
    DeviceFaults& Faults() { return faults_; }
    // Called after each change of flash, EEPROM or lock byte (for --state).
    void OnMemoryChanged(std::function<void()> callback) { onChanged_ = std::move(callback); }
    // True once 'S' has been acknowledged.
    bool Started() const { return started_; }
    // Every byte the device has received, in order (unless recording is off).
    const std::vector<std::uint8_t>& Received() const { return received_; }

    void SetPacing(bool paceReplies) { pacing_ = paceReplies; }
    // Our loader's framed requests (docs/LINK2.md) beside the twelve letters; off, the
    // device knows only the letters, as a classic loader does.
    void OfferLink2(bool on) { offersLink2_ = on; }
    bool OffersLink2() const { return offersLink2_; }
    // The rate of the device's own USART once a framed rate switch has set one.
    std::optional<int> DeviceRate() const { return link2_.DeviceRate(); }
    // A long-running device turns this off so that memory stays bounded.
    void RecordReceived(bool record) { recordReceived_ = record; }
    // Time on the line for one character at the configured settings (9600 8E2 until
    // Configure is called).
    std::int64_t CharacterTime() const { return TransferMicros(1, frame_); }
    // What count characters cost on the line in either direction: their time at the
    // configured settings, or nothing with pacing off.
    std::int64_t PacedTransferTime(std::int64_t count) const { return pacing_ ? TransferMicros(count, frame_) : 0; }
    // Tells the device the time now; output that follows no request (Babble) starts
    // no earlier than the latest time the device knows.
    void NoteTime(std::int64_t nowMicros);

    void Configure(int baudRate, int parity, int stopBits) override;
    void Receive(std::uint8_t byte, std::int64_t atMicros) override;
    bool Peek(std::uint8_t& byte, std::int64_t& arrivalMicros) override;
    void Pop() override;

private:
    struct ScheduledByte {
        std::uint8_t Byte;
        std::int64_t ArrivalMicros;
        int Rate = 0; // the device's USART rate when sent; 0: whatever the host's is
    };

    void CompleteRequest(std::int64_t atMicros);
    // Link 2's part of a received byte; false when the byte is for the classic commands.
    bool ReceiveLink2(std::uint8_t byte, std::int64_t atMicros);
    // Puts bytes on the line, the first one character time after readyMicros (no
    // earlier than the line is free), the k-th once k characters can have gone.
    void Schedule(const std::vector<std::uint8_t>& bytes, std::int64_t readyMicros);

    DeviceMemory memory_;
    DeviceFaults faults_;
    std::function<void()> onChanged_;
    bool started_ = false;
    std::vector<std::uint8_t> received_;
    bool recordReceived_ = true;
    bool pacing_;
    LineFrame frame_;

    std::vector<std::uint8_t> request_; // the letter and parameters so far; empty when idle
    std::size_t requestSize_ = 0;       // letter plus parameters
    std::int64_t lastReceivedMicros_ = 0;
    std::int64_t latestKnownMicros_ = 0;

    std::deque<ScheduledByte> outgoing_;
    std::int64_t lineFreeMicros_ = 0; // arrival of the last byte put on the line
    std::uint64_t replyBytesSeen_ = 0;
    std::uint8_t nextBabble_ = 0;

    bool offersLink2_ = false;
    Link2Session link2_;
    int hostBaud_;
    std::uint64_t receivedCount_ = 0;
};

} // namespace tavlik::emulator
