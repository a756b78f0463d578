#pragma once
// Requests that no job sends, crafted byte by byte, each with the exact reply a loader
// must give just after a reset with an erased application. Our boot loader on the
// simulator rig and the emulated device run the same table, so that the two answer
// alike. The bytes are written out here, apart from the wire header, as a check on it.

#include "support/VariedBytes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tavlik::test {

struct RawStep {
    std::vector<std::uint8_t> Request;
    std::vector<std::uint8_t> Reply;
    // Instead of Reply, for what a device holds that the table cannot know (the
    // loader's own pages): any reply of this many bytes, or the one an earlier step got.
    std::size_t AnyReplyOf = 0;
    std::optional<std::size_t> SameReplyAs;

    std::size_t ReplySize(const std::vector<std::vector<std::uint8_t>>& earlier) const
    {
        return SameReplyAs ? earlier[*SameReplyAs].size() : AnyReplyOf ? AnyReplyOf : Reply.size();
    }
    // The reply this step expects, given the replies of the steps before it.
    std::vector<std::uint8_t> Expected(const std::vector<std::vector<std::uint8_t>>& earlier) const
    {
        return SameReplyAs ? earlier[*SameReplyAs] : Reply;
    }
};

struct LoaderRefusalCase {
    std::string Name;
    std::vector<RawStep> Steps;
};

inline void PrintTo(const LoaderRefusalCase& c, std::ostream* out) { *out << c.Name; }

// Runs the steps in order through exchange(request, reply size), which returns the
// reply the device gave, and checks each reply.
template <typename Exchange>
void RunRefusalCase(const LoaderRefusalCase& c, Exchange&& exchange)
{
    std::vector<std::vector<std::uint8_t>> replies;
    for (const RawStep& step : c.Steps) {
        const std::size_t index = replies.size();
        const std::vector<std::uint8_t> reply = exchange(step.Request, step.ReplySize(replies));
        if (step.AnyReplyOf)
            EXPECT_EQ(reply.size(), step.AnyReplyOf) << "step " << index;
        else
            EXPECT_EQ(reply, step.Expected(replies)) << "step " << index;
        replies.push_back(reply);
    }
}

namespace refusal {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Joined(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

inline std::uint8_t SumToZero(const Bytes& data)
{
    unsigned sum = 0;
    for (std::uint8_t b : data)
        sum += b;
    return std::uint8_t(-sum);
}

// A data block as a reply carries it: the data, their checksum, the letter and status.
inline Bytes BlockReply(const Bytes& data, std::uint8_t letter, std::uint8_t status = '+')
{
    return Joined(Joined(data, {SumToZero(data)}), {letter, status});
}

inline RawStep WriteBuffer(const Bytes& data, char status, std::uint8_t checksumOffset = 0)
{
    return {Joined(Joined({'W'}, data), {std::uint8_t(SumToZero(data) + checksumOffset)}), {'W', std::uint8_t(status)}};
}

inline RawStep WriteEeprom(std::uint8_t block, const Bytes& data, char status, std::uint8_t checksumOffset = 0)
{
    return {Joined(Joined({'E', block}, data), {std::uint8_t(SumToZero(data) + checksumOffset)}),
            {'E', std::uint8_t(status)}};
}

inline RawStep PageWrite(std::uint8_t page, char status) { return {{'P', page}, {'P', std::uint8_t(status)}}; }
inline RawStep ReadPage(std::uint8_t page, const Bytes& data) { return {{'M', page}, BlockReply(data, 'M')}; }

} // namespace refusal

inline std::vector<LoaderRefusalCase> LoaderRefusalCases()
{
    using namespace refusal;
    const Bytes erasedPage(256, 0xFF);
    const Bytes zeros(256, 0x00);
    const Bytes good = VariedBytes(256, 2);
    const Bytes erasedBlock(16, 0xFF);
    const Bytes block = VariedBytes(16, 4);
    return {
        {"PageWriteOnTheBootSection",
         {
             // Each boot page read, a page of zeros offered it, and the page read again.
             {{'M', 248}, {}, 259},
             WriteBuffer(zeros, '+'),
             PageWrite(248, '-'),
             {{'M', 248}, {}, 0, 0},
             {{'M', 251}, {}, 259},
             WriteBuffer(zeros, '+'),
             PageWrite(251, '-'),
             {{'M', 251}, {}, 0, 4},
             {{'M', 255}, {}, 259},
             WriteBuffer(zeros, '+'),
             PageWrite(255, '-'),
             {{'M', 255}, {}, 0, 8},
             // The last page below the boot section is the application's.
             WriteBuffer(zeros, '+'),
             PageWrite(247, '+'),
             ReadPage(247, zeros),
         }},
        {"PageWriteWithoutAGoodBufferJustBefore",
         {
             // Nothing was loaded since the reset: 'P' and a page number, two bytes of
             // noise, must not erase a page.
             PageWrite(0, '-'),
             ReadPage(0, erasedPage),
             WriteBuffer(good, '+'),
             PageWrite(4, '+'),
             ReadPage(4, good),
             // Once programmed, the buffer is spent, for the same page and any other.
             PageWrite(4, '-'),
             PageWrite(5, '-'),
             ReadPage(5, erasedPage),
             // Reading and comparing the buffer still work on what it holds.
             {{'R'}, BlockReply(good, 'R')},
             {{'C', 4}, {'C', '+'}},
             {{'C', 5}, {'E'}}, // a page that differs: 'E' alone
         }},
        {"ABufferWithABadChecksum",
         {
             WriteBuffer(good, '+'),
             WriteBuffer(VariedBytes(256, 3), '-', 1),
             // The refused block never reached the buffer, and it disarmed the good one.
             {{'R'}, BlockReply(good, 'R')},
             PageWrite(4, '-'),
             ReadPage(4, erasedPage),
         }},
        {"EepromBlocksWithABadChecksumOrPastTheEeprom",
         {
             WriteEeprom(3, block, '-', 1),
             {{'O', 3}, BlockReply(erasedBlock, 'O')},
             // Block 128 would be address 0x800: past the 2 KB, and not block 0 again.
             WriteEeprom(128, block, '-'),
             {{'O', 0}, BlockReply(erasedBlock, 'O')},
             {{'O', 200}, BlockReply(erasedBlock, 'O', '-')},
             WriteEeprom(127, block, '+'),
             {{'O', 127}, BlockReply(block, 'O')},
         }},
        {"StartWithAnErasedApplication",
         {
             {{'S'}, {'S', '-'}},
             // Still in the loader.
             {{'O', 0}, BlockReply(erasedBlock, 'O')},
         }},
    };
}

} // namespace tavlik::test
