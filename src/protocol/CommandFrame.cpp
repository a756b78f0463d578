/*
 * Turns a Command description into one exchange on the line. ExchangeCommand stops at the first
 * failing step and returns its text, while an empty optional means success; RunCommand tells the
 * link the outcome and, on failure, hands out the text and clears the line. ReplyBytes hides
 * whether the reply comes byte by byte or was read at once, so the checks are the same for both.
 * ClassicLink's commands may nest: BeforeRequest can run a complete command of its own.
 */
#include "protocol/CommandFrame.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace tavlik {
namespace {

constexpr std::string_view kByteField = "%c(%d)";

// The device's reply, byte by byte from the port or from one block read at once.
class ReplyBytes {
public:
    explicit ReplyBytes(CRs232& port) : port_(port) {}

    // From here on Next() serves the block and no longer touches the port, even if this read
    // fails.
    bool ReadWhole(std::size_t count)
    {
        whole_ = true;
        block_.resize(count);
        return port_.ReadBlock(static_cast<int>(count), block_.data()) != 0;
    }

    // A byte (0 to 255) or a value with RX_TIMEOUT set.
    int Next()
    {
        if (!whole_)
            return port_.GetByte();
        // Running past the block looks like a time-out on the port, so callers need one test for
        // both.
        return next_ < block_.size() ? block_[next_++] : RX_TIMEOUT;
    }

private:
    CRs232& port_;
    bool whole_ = false;
    std::vector<std::uint8_t> block_;
    std::size_t next_ = 0;
};

std::vector<std::uint8_t> RequestBytes(const Command& command)
{
    std::vector<std::uint8_t> request;
    request.reserve(2 + command.Parameters.size() + command.DataOut.size());
    request.push_back(command.Letter);
    request.insert(request.end(), command.Parameters.begin(), command.Parameters.end());
    // The checksum belongs to the data block alone: a command with only a page number sends two
    // bytes, letter and number, with no checksum.
    if (!command.DataOut.empty()) {
        request.insert(request.end(), command.DataOut.begin(), command.DataOut.end());
        request.push_back(BlockChecksum(command.DataOut.data(), static_cast<int>(command.DataOut.size())));
    }
    return request;
}

// The failure text of the first step that fails, or nothing on success.
std::optional<std::string> ExchangeCommand(ClassicLink& link, const Command& command)
{
    const CommandTexts& texts = command.Texts;
    // Bytes left from an earlier exchange would otherwise be taken for this command's reply.
    link.DrainBeforeCommand();
    if (command.BeforeRequest) {
        std::string failure;
        if (!command.BeforeRequest(failure))
            return failure;
    }
    SendRequest(link, RequestBytes(command));

    // A 256-byte page makes a reply of 259 bytes; a command without returned data gets 2.
    ReplyBytes reply(link.Port());
    // Block, checksum, code byte and status byte.
    const std::size_t replySize = command.DataIn.empty() ? 2 : command.DataIn.size() + 3;
    if (command.ReplyInOneBlock) {
        if (!reply.ReadWhole(replySize))
            return texts.DataTimeout;
    } else if (link.Timing() == LinkTiming::Fast) {
        link.Port().AwaitReply(static_cast<int>(replySize));
    }

    if (!command.DataIn.empty()) {
        std::uint8_t sum = 0;
        // The caller's buffer is filled before the checksum is tested, so its contents count only
        // when the command succeeds.
        for (std::uint8_t& slot : command.DataIn) {
            const int byte = reply.Next();
            if (TimedOut(byte))
                return texts.DataTimeout;
            slot = static_cast<std::uint8_t>(byte);
            sum = static_cast<std::uint8_t>(sum + byte);
        }
        const int checksum = reply.Next();
        if (TimedOut(checksum))
            return texts.ChecksumTimeout;
        // The sum wraps at 256: data 0x10 and 0x20 give 0x30, and a checksum of 0xD0 brings it to
        // 0x100, which the cast makes 0.
        if (static_cast<std::uint8_t>(sum + checksum) != 0)
            return texts.ChecksumWrong;
    }

    int code = reply.Next();
    // Only a time-out is retried. With CodeReads at 4 the code byte gets up to four read times,
    // but a wrong byte ends the wait at once.
    for (int read = 1; read < command.CodeReads && TimedOut(code); ++read)
        code = reply.Next();
    if (TimedOut(code))
        return texts.CodeTimeout;
    // Tested before the letter, or a refusal would be reported as a wrong code. No status byte is
    // read after it; the purge in RunCommand takes anything that follows.
    if (command.RefusalCode && code == *command.RefusalCode)
        return command.RefusalText;
    if (code != command.Letter)
        return WithByte(texts.CodeWrong, static_cast<std::uint8_t>(code));

    const int status = reply.Next();
    if (TimedOut(status))
        return texts.StatusTimeout;
    if (status != CLASSIC_ACCEPTED)
        return WithByte(texts.StatusWrong, static_cast<std::uint8_t>(status));
    return std::nullopt;
}

} // namespace

int RunCommand(ClassicLink& link, const Command& command, std::string* errorText)
{
    const std::optional<std::string> failure = ExchangeCommand(link, command);
    // A refusal counts as a failed command here, the same as a time-out.
    link.NoteCommandEnded(!failure);
    if (!failure)
        return 1;
    // Whatever of the reply has arrived stays for PurgeInput to show.
    link.Port().AwaitReply(0);
    if (errorText)
        *errorText = *failure;
    link.PurgeInput(command.PurgeWithText ? failure->c_str() : nullptr);
    return 0;
}

void SendRequest(ClassicLink& link, std::span<const std::uint8_t> request)
{
    // A byte that failed to go out shows up as a missing or wrong reply, so the
    // results of the writes are not looked at.
    CRs232& port = link.Port();
    link.NoteRequestSent();
    if (link.Timing() == LinkTiming::Fast) {
        port.PutBytes(request.data(), static_cast<int>(request.size()));
        return;
    }
    for (std::uint8_t byte : request)
        port.PutByte(byte);
}

std::string WithByte(const char* pattern, std::uint8_t byte)
{
    // The pattern is searched as plain text, not run through printf, and only its first field is
    // replaced.
    std::string text = pattern;
    const std::size_t at = text.find(kByteField);
    if (at != std::string::npos)
        text.replace(at, kByteField.size(), CharAndCode(byte));
    return text;
}

std::int64_t LinkNowMicros(CRs232& port)
{
    // Readings are compared with each other, as PurgeLine does for its deadline, so the port's
    // clock must not be exchanged between them.
    if (Clock* clock = port.Environment().Time)
        return clock->NowMicros();
    return SystemClock().NowMicros();
}

} // namespace tavlik
