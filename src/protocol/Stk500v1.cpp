/*
 * Speaks the host's side of STK500 version 1. The command methods build requests and hand them to
 * Run, which closes each with CRC_EOP, sends them in one write and has ReadAnswer take the answers
 * in the same order. They share unsettled_, which stays set after a failed exchange so that the
 * next one first clears late bytes off the line. Synchronise finds the loader among whatever else
 * is on the line, and page reads start at the address loaded before them.
 */
#include "protocol/Stk500v1.h"

#include "protocol/ClassicLink.h"


namespace tavlik {
namespace {

using namespace stk500v1;

// What a status byte in the place of STK_OK means.
std::string StatusName(std::uint8_t status)
{
    switch (status) {
    case kFailed:
        return "STK_FAILED";
    case kUnknown:
        return "STK_UNKNOWN";
    case kNoDevice:
        return "STK_NODEVICE";
    default:
        return HexByte(status);
    }
}

// A request of the command byte alone, for which the loader needs no time worth counting.
StkV1Request Simple(std::uint8_t command, std::size_t answerData = 0) { return {{command}, answerData, 0}; }

} // namespace

const char* StkV1Name(std::uint8_t command)
{
    switch (command) {
    case kGetSync:
        return "STK_GET_SYNC";
    case kGetParameter:
        return "STK_GET_PARAMETER";
    case kEnterProgramming:
        return "STK_ENTER_PROGMODE";
    case kLeaveProgramming:
        return "STK_LEAVE_PROGMODE";
    case kLoadAddress:
        return "STK_LOAD_ADDRESS";
    case kUniversal:
        return "STK_UNIVERSAL";
    case kProgramPage:
        return "STK_PROG_PAGE";
    case kReadPage:
        return "STK_READ_PAGE";
    case kReadSignature:
        return "STK_READ_SIGN";
    default:
        return "STK500 request";
    }
}

// There must be at least one request, each with at least its command byte, and data must hold the
// sum of their AnswerData. The first failure ends the reading, so data may then hold the answers
// of the earlier requests.
bool Stk500v1Link::Run(std::span<const StkV1Request> requests, std::span<std::uint8_t> data, std::string& error)
{
    if (unsettled_)
        wire_.DiscardUntilQuiet(kStkSettleQuietMicros, kStkSettleBoundMicros);
    std::vector<std::uint8_t> bytes;
    for (const StkV1Request& request : requests) {
        bytes.insert(bytes.end(), request.Bytes.begin(), request.Bytes.end());
        bytes.push_back(kEndOfRequest);
    }
    // Set before the write, so that each early return below leaves it set; only a full set of good
    // answers clears it.
    unsettled_ = true;
    if (!wire_.Send(bytes)) {
        error = std::string("the port did not send ") + StkV1Name(requests.front().Bytes.front());
        return false;
    }
    // Counts the bytes of the request being answered and of those behind it, for the deadline. For
    // a 128-byte page the address takes 4 bytes and the page request 133: the first answer is
    // given time for 137 bytes, the second for 133.
    std::size_t requestBytesLeft = bytes.size();
    std::size_t dataAt = 0;
    for (const StkV1Request& request : requests) {
        if (dataAt + request.AnswerData > data.size() ||
            !ReadAnswer(request, requestBytesLeft, data.data() + dataAt, error))
            return false;
        dataAt += request.AnswerData;
        requestBytesLeft -= request.Bytes.size() + 1;
    }
    unsettled_ = false;
    return true;
}

// One deadline covers the whole answer. Nothing is written to data until the closing STK_OK has
// been seen.
bool Stk500v1Link::ReadAnswer(const StkV1Request& request, std::size_t requestBytesLeft, std::uint8_t* data,
                              std::string& error)
{
    const std::string name = StkV1Name(request.Bytes.front());
    // The data, with STK_INSYNC before it and STK_OK after it.
    const std::size_t size = request.AnswerData + 2;
    const std::int64_t deadline = wire_.AnswerDeadline(requestBytesLeft, size, request.LoaderMicros);
    std::uint8_t first = 0;
    if (wire_.Receive(&first, 1, deadline) == 0) {
        error = "no answer to " + name;
        return false;
    }
    // With any other first byte the length of what follows is unknown, so the rest is left for the
    // next Run to discard.
    if (first != kInSync) {
        error = first == kNoSync ? "the loader is out of sync at " + name + " (STK_NOSYNC)"
                                 : "the answer to " + name + " is not in sync (" + HexByte(first) + ")";
        return false;
    }
    std::vector<std::uint8_t> rest(size - 1);
    const std::size_t got = wire_.Receive(rest.data(), rest.size(), deadline);
    if (got < rest.size()) {
        // The first byte was read apart, hence the 1 added: a signature answer has 5 bytes, and if
        // two come after STK_INSYNC the text says 3 of 5.
        error = "the answer to " + name + " stopped after " + std::to_string(got + 1) + " of " +
                std::to_string(size) + " bytes";
        return false;
    }
    if (rest.back() != kOk) {
        error = name + " failed (" + StatusName(rest.back()) + " instead of STK_OK)";
        return false;
    }
    std::copy_n(rest.begin(), request.AnswerData, data);
    return true;
}

bool Stk500v1Link::Synchronise(int attempts, std::int64_t attemptMicros, std::string& error)
{
    const std::uint8_t request[] = {kGetSync, kEndOfRequest};
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Whatever an application or an earlier attempt left on the line goes first.
        wire_.DiscardUntilQuiet(FastQuietMicros(wire_.Port()), kStkSettleBoundMicros);
        if (!wire_.Send(request))
            break;
        // One attempt's window: an answer may follow bytes of an application.
        const std::int64_t deadline = wire_.Now() + attemptMicros;
        std::uint8_t previous = 0;
        std::uint8_t byte = 0;
        bool answered = false;
        while (!answered && wire_.Receive(&byte, 1, deadline) == 1) {
            // Looks for the pair 0x14 0x10 anywhere in the stream: of 0x41 0x14 0x10, the third
            // byte completes it. A lone 0x10 from an application does not count.
            answered = previous == kInSync && byte == kOk;
            previous = byte;
        }
        if (answered) {
            // A second answer to an earlier attempt may follow; then the exact one.
            wire_.DiscardUntilQuiet(FastQuietMicros(wire_.Port()), kStkSettleBoundMicros);
            // The line has just been drained, so Run need not do it again.
            unsettled_ = false;
            const StkV1Request sync = Simple(kGetSync);
            // This last result is final: if the exact exchange fails, no further attempt is made.
            return Run({&sync, 1}, {}, error);
        }
    }
    error = "no answer to STK_GET_SYNC";
    // The loader may still answer one of the attempts later.
    unsettled_ = true;
    return false;
}

bool Stk500v1Link::ReadSignature(std::array<std::uint8_t, 3>& signature, std::string& error)
{
    const StkV1Request request = Simple(kReadSignature, 3);
    return Run({&request, 1}, signature, error);
}

bool Stk500v1Link::GetParameter(std::uint8_t parameter, std::uint8_t& value, std::string& error)
{
    const StkV1Request request{{kGetParameter, parameter}, 1, 0};
    return Run({&request, 1}, {&value, 1}, error);
}

bool Stk500v1Link::EnterProgramming(std::string& error)
{
    const StkV1Request request = Simple(kEnterProgramming);
    return Run({&request, 1}, {}, error);
}

bool Stk500v1Link::LeaveProgramming(std::string& error)
{
    const StkV1Request request = Simple(kLeaveProgramming);
    return Run({&request, 1}, {}, error);
}

// The four bytes go to the loader as they are, and one data byte comes back.
bool Stk500v1Link::Universal(const std::array<std::uint8_t, 4>& command, std::uint8_t& answer, std::string& error)
{
    const StkV1Request request{{kUniversal, command[0], command[1], command[2], command[3]}, 1, 0};
    return Run({&request, 1}, {&answer, 1}, error);
}

// The word address goes low byte first: byte address 0x7E00 is word 0x3F00, sent as 0x00 0x3F. Its
// 16 bits reach 128 KB of flash; higher bits are dropped, and so is the lowest bit of an odd byte
// address.
StkV1Request Stk500v1Link::LoadAddressRequest(std::uint32_t byteAddress)
{
    const std::uint32_t word = byteAddress / 2;
    return {{kLoadAddress, std::uint8_t(word & 0xFF), std::uint8_t((word >> 8) & 0xFF)}, 0, 0};
}

bool Stk500v1Link::LoadAddress(std::uint32_t byteAddress, std::string& error)
{
    const StkV1Request request = LoadAddressRequest(byteAddress);
    return Run({&request, 1}, {}, error);
}

bool Stk500v1Link::ProgramFlashPage(std::uint32_t byteAddress, std::span<const std::uint8_t> page,
                                    std::int64_t programMicros, std::string& error)
{
    // The address is answered at once, so the page may follow it in the same write;
    // the next request must wait for this one's STK_OK, since the loader reads nothing
    // while it programs.
    StkV1Request program{{kProgramPage, std::uint8_t(page.size() >> 8), std::uint8_t(page.size() & 0xFF), kFlashMemory},
                         0, programMicros};
    program.Bytes.insert(program.Bytes.end(), page.begin(), page.end());
    // The order here is the order on the wire: the address must reach the loader before the page
    // that uses it. Only the page request carries programMicros.
    const StkV1Request requests[] = {LoadAddressRequest(byteAddress), std::move(program)};
    return Run(requests, {}, error);
}

// The size goes high byte first, unlike the address: 256 bytes are sent as 0x01 0x00. LoadAddress
// must have set the start, and data is filled only if the whole answer is good.
bool Stk500v1Link::ReadFlash(std::span<std::uint8_t> data, std::string& error)
{
    const StkV1Request request{
        {kReadPage, std::uint8_t(data.size() >> 8), std::uint8_t(data.size() & 0xFF), kFlashMemory}, data.size(), 0};
    return Run({&request, 1}, data, error);
}

} // namespace tavlik
