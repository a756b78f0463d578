#pragma once
// What the boot loader answers, byte for byte, to a stream of bytes from the host, and
// what its flash, EEPROM and lock byte then hold: the loader's behaviour written out
// once more, independently, for the fuzz test to hold the firmware against.
//
// The stream comes in bursts that end on a quiet line (longer than the loader's request
// gap); a byte may come damaged (a framing or parity error). No 'S': a started
// application would leave the loader.

#include "wire/Link2Wire.h"

#include <array>
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tavlik::test {

struct ModelByte {
    std::uint8_t Value;
    bool Damaged = false;
};

class LoaderModel {
public:
    static constexpr std::size_t kFlashSize = 0x10000;
    static constexpr unsigned kFirstBootPage = 248;
    static constexpr unsigned kEepromBlocks = 128;
    static constexpr std::uint8_t kLink2RequestStart = LINK2_REQUEST_START;

    LoaderModel(std::vector<std::uint8_t> flash, std::array<std::uint8_t, 3> fuses, std::uint8_t lock)
        : flash_(std::move(flash)), fuses_(fuses), lock_(lock), eeprom_(2048, 0xFF)
    {
    }

    // The replies to one burst, then the quiet line after it.
    std::vector<std::uint8_t> Burst(const std::vector<ModelByte>& bytes)
    {
        in_ = &bytes;
        next_ = 0;
        out_.clear();
        skipping_ = false;
        while (next_ < bytes.size() && !skipping_ && !started_) {
            const ModelByte letter = bytes[next_++];
            // Link 2's start byte begins a frame, whose length and CRC noise never
            // makes right: the loader takes nothing more until the line is quiet.
            if (letter.Damaged || letter.Value == kLink2RequestStart)
                skipping_ = true;
            else
                Command(letter.Value);
        }
        // Quiet: a request cut short is dropped; skipping ends.
        return out_;
    }

    const std::vector<std::uint8_t>& Flash() const { return flash_; }
    std::uint8_t Lock() const { return lock_; }
    void SetLock(std::uint8_t lock) { lock_ = lock; }
    unsigned PagesProgrammed() const { return pagesProgrammed_; }
    // Command letters taken as such, whether their requests came whole or not.
    unsigned Requests() const { return requests_; }
    bool StartedApplication() const { return started_; }

private:
    // The next byte of a request; false when the burst ended (the request stalls) or the
    // byte came damaged (the rest of the burst is skipped).
    bool Next(std::uint8_t& value)
    {
        if (next_ == in_->size())
            return false;
        const ModelByte byte = (*in_)[next_++];
        if (byte.Damaged) {
            skipping_ = true;
            return false;
        }
        value = byte.Value;
        return true;
    }
    // count data bytes and their checksum: 1 whole, 0 wrong checksum, -1 dropped.
    int Block(std::vector<std::uint8_t>& data, std::size_t count)
    {
        data.assign(count, 0);
        unsigned sum = 0;
        for (std::size_t i = 0; i <= count; ++i) {
            std::uint8_t value = 0;
            if (!Next(value))
                return -1;
            if (i < count)
                data[i] = value;
            sum += value;
        }
        return (sum & 0xFF) == 0 ? 1 : 0;
    }
    void Send(std::uint8_t value) { out_.push_back(value); }
    void SendBlock(const std::uint8_t* data, std::size_t count)
    {
        unsigned sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            Send(data[i]);
            sum += data[i];
        }
        Send(std::uint8_t(-sum));
    }
    void End(std::uint8_t letter, bool accepted)
    {
        Send(letter);
        Send(accepted ? '+' : '-');
    }

    void Command(std::uint8_t letter)
    {
        if (std::string_view("VvWRPMCEOBLS").find(char(letter)) != std::string_view::npos)
            ++requests_;
        const bool armed = armed_;
        if (letter == 'W' || letter == 'P')
            armed_ = false;
        const bool parameterised = letter == 'P' || letter == 'M' || letter == 'C' || letter == 'E' || letter == 'O' ||
                                   letter == 'L';
        std::uint8_t parameter = 0;
        if (parameterised && !Next(parameter))
            return;
        std::vector<std::uint8_t> data;
        switch (letter) {
        case 'V': Send(2); Send(1); break;
        case 'v': Send(flash_[0xF7FE]); Send(flash_[0xF7FF]); break;
        case 'W': {
            const int whole = Block(data, 256);
            if (whole < 0)
                return;
            End('W', whole == 1);
            if (whole == 1) {
                buffer_ = data;
                armed_ = true;
            }
            break;
        }
        case 'R':
            SendBlock(buffer_.data(), 256);
            End('R', true);
            break;
        case 'P': End('P', armed && parameter < kFirstBootPage && Program(parameter)); break;
        case 'M':
            SendBlock(&flash_[parameter * 256u], 256);
            End('M', true);
            break;
        case 'C':
            if (std::equal(buffer_.begin(), buffer_.end(), flash_.begin() + parameter * 256))
                End('C', true);
            else
                Send('E');
            break;
        case 'E': {
            const int whole = Block(data, 16);
            if (whole < 0)
                return;
            const bool accepted = whole == 1 && parameter < kEepromBlocks;
            if (accepted)
                std::copy(data.begin(), data.end(), eeprom_.begin() + parameter * 16);
            End('E', accepted);
            break;
        }
        case 'O': {
            const bool inside = parameter < kEepromBlocks;
            std::vector<std::uint8_t> block(16, 0xFF);
            if (inside)
                std::copy(eeprom_.begin() + parameter * 16, eeprom_.begin() + parameter * 16 + 16, block.begin());
            SendBlock(block.data(), 16);
            End('O', inside);
            break;
        }
        case 'B': {
            const std::uint8_t bytes[] = {fuses_[0], lock_, fuses_[2], fuses_[1]};
            SendBlock(bytes, 4);
            End('B', true);
            break;
        }
        case 'S':
            started_ = flash_[0] != 0xFF || flash_[1] != 0xFF;
            End('S', started_);
            break;
        case 'L': {
            // BLB01 and BLB02 would keep the loader from the application: refused.
            if ((parameter & 0x0C) != 0x0C) {
                End('L', false);
                break;
            }
            const std::uint8_t wanted = std::uint8_t(~parameter & 0x3C);
            // BLB01 and BLB02 (bits 2 and 3) are refused through 'L': nothing is programmed.
            if (wanted & 0x0C) {
                End('L', false);
                break;
            }
            lock_ &= std::uint8_t(~wanted);
            End('L', (lock_ & wanted) == 0);
            break;
        }
        default: break; // no command
        }
    }

    // SPM cannot write the application section once BLB01 is programmed.
    bool Program(unsigned page)
    {
        const auto at = flash_.begin() + page * 256;
        if (lock_ & 0x04) {
            std::copy(buffer_.begin(), buffer_.end(), at);
            ++pagesProgrammed_;
        }
        return std::equal(buffer_.begin(), buffer_.end(), at);
    }

    std::vector<std::uint8_t> flash_;
    std::array<std::uint8_t, 3> fuses_; // low, high, extended
    std::uint8_t lock_;
    std::vector<std::uint8_t> eeprom_;
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(256, 0);
    bool armed_ = false;
    const std::vector<ModelByte>* in_ = nullptr;
    std::size_t next_ = 0;
    bool skipping_ = false;
    bool started_ = false;
    std::vector<std::uint8_t> out_;
    unsigned pagesProgrammed_ = 0;
    unsigned requests_ = 0;
};

} // namespace tavlik::test
