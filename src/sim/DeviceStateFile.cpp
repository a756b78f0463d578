#include "sim/DeviceStateFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavlik::sim {
namespace {

// Layout: magic, format version, flash size, EEPROM size (32-bit little-endian each),
// flash, EEPROM, fuse bytes, version bytes, CRC-32 of everything before it.
constexpr char kMagic[8] = {'T', 'A', 'V', 'L', 'I', 'K', 'S', 'M'};
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kHeaderSize = sizeof kMagic + 3 * 4;
constexpr std::size_t kFileSize = kHeaderSize + emulator::kDeviceFlashSize + emulator::kDeviceEepromSize + 4 + 4 + 4;

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The low bit goes out first. 0u - (crc & 1u) is all ones when that bit is set and zero
        // otherwise, so the polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

std::uint32_t GetU32(const std::uint8_t* p)
{
    // Each byte is widened before the shift: as a plain int, a top byte of 0x80 or more shifted by
    // 24 would run into the sign bit.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::string SystemError(const std::string& path, const char* what)
{
    return path + ": " + what + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 counts as failure too; retrying it could loop for ever.
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace

StateLoad LoadDeviceState(const std::string& path, emulator::DeviceMemory& memory, std::string& error)
{
    // Only a regular file: reading a FIFO or a device would wait for ever or never
    // end, and opening a serial device may reset a board. So nothing else is opened;
    // the open cannot block, and fstat checks what was opened.
    const std::string notAFile = path + ": not a regular file; the state is kept in a file";
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = notAFile;
        return StateLoad::Refused;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return StateLoad::Missing;
        error = SystemError(path, "cannot open the state file");
        return StateLoad::Refused;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = notAFile;
        return StateLoad::Refused;
    }
    // One byte more than a state file holds tells a longer file from a right one.
    std::vector<std::uint8_t> bytes(kFileSize + 1);
    std::size_t size = 0;
    for (;;) {
        const ssize_t n = read(fd, bytes.data() + size, bytes.size() - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = SystemError(path, "cannot read the state file");
            close(fd);
            return StateLoad::Refused;
        }
        size += std::size_t(n);
        if (n == 0 || size == bytes.size())
            break;
    }
    close(fd);

    if (size < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = path + ": not a tavlik-sim state file";
        return StateLoad::Refused;
    }
    if (size >= kHeaderSize && GetU32(&bytes[8]) != kFormatVersion) {
        error = path + ": state file format " + std::to_string(GetU32(&bytes[8])) +
                " is not known to this tavlik-sim (it reads format " + std::to_string(kFormatVersion) + ")";
        return StateLoad::Refused;
    }
    if (size != kFileSize || GetU32(&bytes[12]) != emulator::kDeviceFlashSize || GetU32(&bytes[16]) != emulator::kDeviceEepromSize) {
        error = path + ": wrong size for a state file (" + (size > kFileSize ? "more than " : "") +
                std::to_string(std::min(size, kFileSize)) + " bytes, expected " + std::to_string(kFileSize) + ")";
        return StateLoad::Refused;
    }
    if (Crc32(bytes.data(), kFileSize - 4) != GetU32(&bytes[kFileSize - 4])) {
        error = path + ": the state file is damaged (its checksum does not match)";
        return StateLoad::Refused;
    }
    const std::uint8_t* p = bytes.data() + kHeaderSize;
    std::copy_n(p, emulator::kDeviceFlashSize, memory.Flash.begin());
    p += emulator::kDeviceFlashSize;
    std::copy_n(p, emulator::kDeviceEepromSize, memory.Eeprom.begin());
    p += emulator::kDeviceEepromSize;
    std::copy_n(p, 4, memory.FuseBytes.begin());
    std::copy_n(p + 4, 4, memory.Version.begin());
    return StateLoad::Loaded;
}

bool SaveDeviceState(const std::string& path, const emulator::DeviceMemory& memory, std::string& error)
{
    std::vector<std::uint8_t> bytes(kMagic, kMagic + sizeof kMagic);
    bytes.reserve(kFileSize);
    PutU32(bytes, kFormatVersion);
    PutU32(bytes, emulator::kDeviceFlashSize);
    PutU32(bytes, emulator::kDeviceEepromSize);
    bytes.insert(bytes.end(), memory.Flash.begin(), memory.Flash.end());
    bytes.insert(bytes.end(), memory.Eeprom.begin(), memory.Eeprom.end());
    bytes.insert(bytes.end(), memory.FuseBytes.begin(), memory.FuseBytes.end());
    bytes.insert(bytes.end(), memory.Version.begin(), memory.Version.end());
    PutU32(bytes, Crc32(bytes.data(), bytes.size()));

    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = SystemError(path, "cannot create a temporary file next to the state file");
        return false;
    }
    bool written = WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    int writeErrno = errno;
    if (close(fd) != 0 && written) {
        written = false;
        writeErrno = errno;
    }
    if (!written) {
        errno = writeErrno;
        error = SystemError(path, "cannot write the state file");
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = SystemError(path, "cannot replace the state file");
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace tavlik::sim
