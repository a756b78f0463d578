/*
 * Plays the device end of a serial line in simulated time. Receive gathers bytes into a frame,
 * checks its length and CRC and hands the body to Serve, which works on Flash and queues its
 * answer through Reply. Each queued byte carries its arrival time in microseconds, and the host
 * side collects it with Peek and then Pop. Configure sets the spacing of bytes queued afterwards,
 * so it belongs before the traffic. The public records let a test see afterwards what the host
 * asked for.
 */
#pragma once
// A Link 2 loader that says of itself whatever a test wants: any identity (absurd
// sizes, a boot section outside the flash, odd page sizes, no abilities), or a flood
// in place of an answer. What it does say, it serves as a loader would, for any page
// size: pages written, read and checksummed, fuses read. It knows no classic letter.
// Frames are built and taken apart from the layout in docs/LINK2.md.

#include "bootloader/Crc32.h"
#include "line/CharacterTime.h"
#include "line/LinkPeer.h"
#include "protocol/Link2Crc.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace tavlik::test {

// The defaults fit together: 64 KB of flash in 256-byte pages, with the boot section from page
// 240. A test changes single fields, and nothing checks that the result makes sense.
struct HostileIdentity {
    std::uint8_t Revision = 1;
    std::array<std::uint8_t, 3> Signature{0x1E, 0x96, 0x09};
    std::uint32_t FlashSize = 0x10000;
    std::uint16_t PageSize = 256;
    std::uint32_t BootStart = 0xF000;
    std::uint16_t EepromSize = 0x800;
    std::uint8_t WriteWindow = 2;
    std::uint16_t Abilities = 0xFF;
};

class HostileLink2Device final : public LinkPeer {
public:
    explicit HostileLink2Device(HostileIdentity identity) : id_(identity)
    {
        // Memory for what it says it has, up to the largest real part.
        Flash.assign(std::min<std::size_t>(identity.FlashSize, 0x40000), 0xFF);
    }

    // The probe is answered with bytes that never stop.
    bool Flood = false;
    std::vector<std::uint8_t> Flash;
    // The command byte of every whole request with a good CRC, in order.
    std::vector<std::uint8_t> Commands;
    // The page number of every WRITE_PAGE.
    std::vector<unsigned> WrittenPages;
    // The most WRITE_PAGE requests that were unanswered at once.
    int MostUnansweredWrites = 0;

    void Configure(int baudRate, int parity, int stopBits) override
    {
        charMicros_ = TransferMicros(1, {baudRate, parity, stopBits});
    }

    void Receive(std::uint8_t byte, std::int64_t atMicros) override
    {
        // Bytes before a start mark are dropped, which is also how reception finds its footing
        // again after a rejected frame.
        if (frame_.empty() && byte != 0xA5)
            return; // no classic letter is answered
        frame_.push_back(byte);
        if (frame_.size() < 3)
            return;
        const std::size_t body = std::size_t(frame_[1] | frame_[2] << 8);
        // The length counts the command and its data. Zero is rejected because Serve reads
        // request[0], and the upper limit keeps a false length from swallowing the traffic that
        // follows.
        if (body == 0 || body > 4 + 1024) {
            frame_.clear();
            return;
        }
        // Start mark, two length bytes, body and two CRC bytes: a PING, with a body of 1, is
        // complete at six bytes.
        if (frame_.size() < 3 + body + 2)
            return;
        // The CRC covers the length and the body but not the start mark.
        const std::uint16_t crc = link2::Crc16(std::span(frame_).subspan(1, 2 + body));
        const bool good = crc == std::uint16_t(frame_[3 + body] | frame_[4 + body] << 8);
        const std::vector<std::uint8_t> request(frame_.begin() + 3, frame_.begin() + 3 + std::ptrdiff_t(body));
        frame_.clear();
        // A damaged request gets no answer at all, so the host has to run into its timeout.
        if (good)
            Serve(request, atMicros);
    }

    bool Peek(std::uint8_t& byte, std::int64_t& arrivalMicros) override
    {
        // The flood is made one byte at a time, once the queue is empty, so it needs no memory
        // however long it lasts. Peeking again without Pop gives the same byte.
        if (outgoing_.empty() && flooding_) {
            floodAt_ += charMicros_;
            outgoing_.push_back({0x55, floodAt_, false});
        }
        if (outgoing_.empty())
            return false;
        byte = outgoing_.front().Byte;
        arrivalMicros = outgoing_.front().At;
        return true;
    }

    void Pop() override
    {
        // A write counts as answered when the host takes the last byte of its reply, not when the
        // reply is queued. Pop needs a queued byte, so Peek has to have returned true.
        if (outgoing_.front().EndsWriteReply)
            --unansweredWrites_;
        outgoing_.pop_front();
    }

private:
    struct Out {
        std::uint8_t Byte;
        std::int64_t At;
        bool EndsWriteReply;
    };

    static void Put16(std::vector<std::uint8_t>& bytes, std::uint32_t value)
    {
        bytes.push_back(std::uint8_t(value));
        bytes.push_back(std::uint8_t(value >> 8));
    }
    static void Put32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
    {
        Put16(bytes, value & 0xFFFF);
        Put16(bytes, value >> 16);
    }
    static unsigned Get16(const std::vector<std::uint8_t>& bytes, std::size_t at)
    {
        // A request too short for the field reads as 0, so a missing page count makes the loops in
        // Serve run zero times.
        return at + 1 < bytes.size() ? unsigned(bytes[at] | bytes[at + 1] << 8) : 0;
    }

    std::vector<std::uint8_t> IdentityData() const
    {
        // The fields are in wire order, low byte first, 29 bytes in all.
        std::vector<std::uint8_t> data = {id_.Revision, 2, 0, 1, 0, id_.Signature[0], id_.Signature[1], id_.Signature[2]};
        Put32(data, id_.FlashSize);
        Put16(data, id_.PageSize);
        Put32(data, id_.BootStart);
        Put16(data, id_.EepromSize);
        Put32(data, 18'432'000);
        // 18'432'000 / (16 * (9 + 1)) = 115200.
        data.push_back(9); // 115200 at that clock
        data.push_back(0);
        data.push_back(id_.WriteWindow);
        Put16(data, id_.Abilities);
        return data;
    }

    void Reply(std::uint8_t command, std::uint8_t status, const std::vector<std::uint8_t>& data, std::int64_t readyMicros,
               bool writeReply = false)
    {
        std::vector<std::uint8_t> frame = {0x5A};
        Put16(frame, std::uint32_t(2 + data.size()));
        frame.push_back(command);
        frame.push_back(status);
        frame.insert(frame.end(), data.begin(), data.end());
        Put16(frame, link2::Crc16(std::span(frame).subspan(1)));
        // A reply starts when it is ready or after the last queued byte, whichever is later, so
        // replies share the line without overlapping.
        std::int64_t at = std::max(readyMicros, outgoing_.empty() ? readyMicros : outgoing_.back().At);
        for (std::size_t i = 0; i < frame.size(); ++i) {
            at += charMicros_;
            outgoing_.push_back({frame[i], at, writeReply && i + 1 == frame.size()});
        }
    }

    bool PageInside(unsigned page) const
    {
        // Widened before the arithmetic, so that the product is not cut to 32 bits on a 64-bit
        // host. With 256-byte pages in 64 KB, page 255 ends exactly at the limit and page 256 is
        // outside.
        return id_.PageSize != 0 && (std::size_t(page) + 1) * id_.PageSize <= Flash.size();
    }

    void Serve(const std::vector<std::uint8_t>& request, std::int64_t at)
    {
        const std::uint8_t command = request[0];
        Commands.push_back(command);
        const std::size_t pageSize = id_.PageSize;
        switch (command) {
        case 0x01: // IDENTIFY
            if (Flood) {
                flooding_ = true;
                floodAt_ = at;
                return;
            }
            Reply(command, 0, IdentityData(), at + 100);
            return;
        case 0x02: Reply(command, 0, {}, at + 100); return; // PING
        case 0x10: { // WRITE_PAGE
            const unsigned page = Get16(request, 1);
            WrittenPages.push_back(page);
            // Counted before the maximum is taken, so the request being served is included.
            MostUnansweredWrites = std::max(MostUnansweredWrites, ++unansweredWrites_);
            std::vector<std::uint8_t> echo;
            Put16(echo, page);
            // Command, two page bytes and exactly one page of data. With the default identity page
            // 239 at 0xEF00 is accepted and page 240 at 0xF000, where the boot section starts, is
            // refused.
            const bool ok = request.size() == 3 + pageSize && PageInside(page) && page * pageSize < id_.BootStart;
            if (ok)
                std::copy(request.begin() + 3, request.end(), Flash.begin() + std::ptrdiff_t(page * pageSize));
            // A refused page is echoed too and takes the same 9 ms, so the host can match each
            // reply to its request.
            Reply(command, ok ? 0 : 2, echo, at + 9'000, true);
            return;
        }
        case 0x11: { // READ_PAGES
            const unsigned first = Get16(request, 1);
            // Each page goes out as a reply of its own. The first page outside the memory ends the
            // run with an error, after the good ones are already queued.
            for (unsigned page = first; page < first + Get16(request, 3); ++page) {
                if (!PageInside(page)) {
                    Reply(command, 2, {}, at + 100);
                    return;
                }
                std::vector<std::uint8_t> data;
                Put16(data, page);
                data.insert(data.end(), Flash.begin() + std::ptrdiff_t(page * pageSize),
                            Flash.begin() + std::ptrdiff_t((page + 1) * pageSize));
                Reply(command, 0, data, at + 100);
            }
            return;
        }
        case 0x12: { // PAGE_CRCS
            std::vector<std::uint8_t> crcs;
            const unsigned first = Get16(request, 1);
            for (unsigned page = first; page < first + Get16(request, 3); ++page) {
                if (!PageInside(page)) {
                    // Unlike READ_PAGES, one page outside discards the checksums gathered so far:
                    // the host gets either all of them or an error.
                    Reply(command, 2, {}, at + 100);
                    return;
                }
                Put32(crcs, Crc32({Flash.data() + page * pageSize, pageSize}));
            }
            Reply(command, 0, crcs, at + 1'000);
            return;
        }
        case 0x30: Reply(command, 0, {0xFF, 0xEF, 0xFD, 0xD8}, at + 100); return; // READ_FUSES
        default: Reply(command, 1, {}, at + 100); return;                      // UNKNOWN
        }
    }

    HostileIdentity id_;
    // The spacing used until Configure is called.
    std::int64_t charMicros_ = 1'000;
    std::vector<std::uint8_t> frame_;
    std::deque<Out> outgoing_;
    bool flooding_ = false;
    // Arrival time of the latest flood byte; it starts from the time of the request.
    std::int64_t floodAt_ = 0;
    int unansweredWrites_ = 0;
};

} // namespace tavlik::test
