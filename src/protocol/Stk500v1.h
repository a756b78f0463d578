#pragma once
// STK500 version 1 as optiboot speaks it (Uno, Nano, Pro Mini): a request is a command
// byte, its parameters and CRC_EOP; the answer is STK_INSYNC, the data, STK_OK. The
// loader takes one request at a time and reads nothing while it programs, so only
// requests whose answers come at once may share a write.

#include "protocol/StkWire.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavlik {

namespace stk500v1 {
constexpr std::uint8_t kOk = 0x10;
constexpr std::uint8_t kFailed = 0x11;
constexpr std::uint8_t kUnknown = 0x12;
constexpr std::uint8_t kNoDevice = 0x13;
constexpr std::uint8_t kInSync = 0x14;
constexpr std::uint8_t kNoSync = 0x15;
constexpr std::uint8_t kEndOfRequest = 0x20;

constexpr std::uint8_t kGetSync = 0x30;
constexpr std::uint8_t kGetParameter = 0x41;
constexpr std::uint8_t kEnterProgramming = 0x50;
constexpr std::uint8_t kLeaveProgramming = 0x51;
constexpr std::uint8_t kLoadAddress = 0x55;
constexpr std::uint8_t kUniversal = 0x56;
constexpr std::uint8_t kProgramPage = 0x64;
constexpr std::uint8_t kReadPage = 0x74;
constexpr std::uint8_t kReadSignature = 0x75;

constexpr std::uint8_t kFlashMemory = 'F';
constexpr std::uint8_t kEepromMemory = 'E';

// The loader's versions, as STK_GET_PARAMETER names them.
constexpr std::uint8_t kSoftwareMajor = 0x81;
constexpr std::uint8_t kSoftwareMinor = 0x82;
} // namespace stk500v1

// One request: its bytes before CRC_EOP, the data bytes of its answer between
// STK_INSYNC and STK_OK, and the loader's own time before it answers STK_OK.
struct StkV1Request {
    std::vector<std::uint8_t> Bytes;
    std::size_t AnswerData = 0;
    std::int64_t LoaderMicros = 0;
};

class Stk500v1Link {
public:
    explicit Stk500v1Link(CRs232& port) : wire_(port) {}

    StkWire& Wire() { return wire_; }

    // Sends the requests in one write and reads their answers in turn; the data of all
    // answers go to data one after the other. On failure error says which request
    // failed and how, and the next request first waits for a quiet line.
    bool Run(std::span<const StkV1Request> requests, std::span<std::uint8_t> data, std::string& error);

    // STK_GET_SYNC once per attempt, each given attemptMicros to be answered, until the
    // loader answers; then once more, which must be answered exactly.
    bool Synchronise(int attempts, std::int64_t attemptMicros, std::string& error);
    bool ReadSignature(std::array<std::uint8_t, 3>& signature, std::string& error);
    bool GetParameter(std::uint8_t parameter, std::uint8_t& value, std::string& error);
    bool EnterProgramming(std::string& error);
    bool LeaveProgramming(std::string& error);
    bool Universal(const std::array<std::uint8_t, 4>& command, std::uint8_t& answer, std::string& error);
    // Where the next page request starts (flash: in words; the loader keeps it).
    bool LoadAddress(std::uint32_t byteAddress, std::string& error);
    // STK_LOAD_ADDRESS and STK_PROG_PAGE in one write: the page at byteAddress;
    // programMicros is what the loader needs to erase and write it.
    bool ProgramFlashPage(std::uint32_t byteAddress, std::span<const std::uint8_t> page, std::int64_t programMicros,
                          std::string& error);
    // STK_READ_PAGE of flash from the address loaded (at most 256 bytes); the loader
    // moves its address on past them.
    bool ReadFlash(std::span<std::uint8_t> data, std::string& error);

    static StkV1Request LoadAddressRequest(std::uint32_t byteAddress);

private:
    bool ReadAnswer(const StkV1Request& request, std::size_t requestBytesLeft, std::uint8_t* data, std::string& error);

    StkWire wire_;
    bool unsettled_ = false; // the last exchange failed: its answer may still come
};

// The request's name as the protocol calls it, for the texts.
const char* StkV1Name(std::uint8_t command);

} // namespace tavlik
