#pragma once
// A far end that answers from a script: once the host has sent a given number of
// bytes, it replies with scripted bytes, each arriving one character time after the
// one before plus a scripted gap. It records every byte the host sent.

#include "line/CharacterTime.h"
#include "line/LinkPeer.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tavlik::test {

struct ReplyByte {
    std::uint8_t Byte;
    std::int64_t GapMicros = 0; // extra wait after the previous byte (or the trigger)
};
using ReplyScript = std::vector<ReplyByte>;

// Bytes that follow one another without a gap.
inline ReplyScript Reply(const std::vector<std::uint8_t>& bytes)
{
    ReplyScript script;
    for (std::uint8_t b : bytes)
        script.push_back({b});
    return script;
}
inline ReplyScript ReplyText(const char* text)
{
    return Reply(std::vector<std::uint8_t>(text, text + std::char_traits<char>::length(text)));
}
inline ReplyScript operator+(ReplyScript a, const ReplyScript& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A reply given once the host has sent AfterHostBytes bytes in all.
struct Reaction {
    std::size_t AfterHostBytes;
    std::vector<std::uint8_t> Reply;
};

class ReactingPeer final : public LinkPeer {
public:
    // After the host has sent hostBytes bytes in all, reply with script.
    void AfterReceiving(std::size_t hostBytes, ReplyScript script)
    {
        reactions_.push_back({hostBytes, std::move(script)});
    }
    // Bytes already waiting at time 0, before anything was sent.
    void Waiting(const std::vector<std::uint8_t>& bytes)
    {
        for (std::uint8_t b : bytes)
            outgoing_.push_back({b, 0});
    }
    // One byte arriving at a given time, before anything was sent.
    void Arriving(std::uint8_t byte, std::int64_t atMicros) { outgoing_.push_back({byte, atMicros}); }
    // A line that never goes quiet: a byte every intervalMicros from startMicros on.
    void Babble(std::int64_t startMicros, std::int64_t intervalMicros)
    {
        babbling_ = true;
        babbleNext_ = startMicros;
        babbleInterval_ = intervalMicros;
    }

    const std::vector<std::uint8_t>& Sent() const { return sent_; }
    std::int64_t CharMicros() const { return charMicros_; }

    void Configure(int baudRate, int parity, int stopBits) override
    {
        charMicros_ = TransferMicros(1, {baudRate, parity, stopBits});
    }

    void Receive(std::uint8_t byte, std::int64_t atMicros) override
    {
        sent_.push_back(byte);
        for (const Reaction& reaction : reactions_) {
            if (reaction.HostBytes != sent_.size())
                continue;
            std::int64_t t = atMicros;
            if (!outgoing_.empty() && outgoing_.back().At > t)
                t = outgoing_.back().At;
            for (const ReplyByte& step : reaction.Script) {
                t += charMicros_ + step.GapMicros;
                outgoing_.push_back({step.Byte, t});
            }
        }
    }

    bool Peek(std::uint8_t& byte, std::int64_t& arrivalMicros) override
    {
        if (babbling_) {
            byte = static_cast<std::uint8_t>(babbleCount_);
            arrivalMicros = babbleNext_;
            return true;
        }
        if (outgoing_.empty())
            return false;
        byte = outgoing_.front().Byte;
        arrivalMicros = outgoing_.front().At;
        return true;
    }

    void Pop() override
    {
        if (babbling_) {
            ++babbleCount_;
            babbleNext_ += babbleInterval_;
            return;
        }
        outgoing_.pop_front();
    }

    // Bytes scheduled but not yet read by the host.
    std::size_t Unread() const { return outgoing_.size(); }

private:
    struct Reaction {
        std::size_t HostBytes;
        ReplyScript Script;
    };
    struct Scheduled {
        std::uint8_t Byte;
        std::int64_t At;
    };

    std::int64_t charMicros_ = 1250;
    std::vector<Reaction> reactions_;
    std::deque<Scheduled> outgoing_;
    std::vector<std::uint8_t> sent_;
    bool babbling_ = false;
    std::int64_t babbleNext_ = 0;
    std::int64_t babbleInterval_ = 0;
    std::uint64_t babbleCount_ = 0;
};

} // namespace tavlik::test
